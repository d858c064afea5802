#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>

namespace UNmPvaca {

// The statistics monitor's local register row, kept current by a process
// that runs its loop on the user-interface thread (the candidate loading and
// the processing run), and the panel refreshed from it at most every
// kIntervaloMs, by repainting only the panel (TEstTimer::RepintarLocal), so
// that no user input is taken while the loop runs.
//
// Made right after the monitor is armed (IniciarEstadisticas): it gives the
// monitor's new local table the register fields COD_EMPL, NOM_EMPL,
// NUM_RGPR, DES_RGPR and NRO_REGI and one row with the total and the
// description. Does nothing when the monitor has no local table.
//
// Its end gives the table back as the arming left it, closed and without
// fields: outside the process's loop a refresh (the form's refresh button)
// then finds no register row and leaves the panel as the last progress
// left it.
class ProgresoLocal {
public:
    static constexpr int kIntervaloMs = 250;

    ProgresoLocal(const QString& descripcion, std::int32_t total);
    ~ProgresoLocal();

    ProgresoLocal(const ProgresoLocal&) = delete;
    ProgresoLocal& operator=(const ProgresoLocal&) = delete;

    // Item `hechos` (counted from 1) is done; it was employee `codEmpl`,
    // named `nombre`.
    void avanzar(double codEmpl, const QString& nombre, std::int32_t hechos);
    // The panel shows the last item given, however recent the last refresh.
    void terminar();

private:
    void refrescar();

    bool m_activo = false;
    bool m_pendiente = false;
    QElapsedTimer m_reloj;
};

}  // namespace UNmPvaca
