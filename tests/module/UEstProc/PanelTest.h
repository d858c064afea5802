#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "module/UEstProc/UEstProc.h"
#include "packages/OMorvatOPR/Printers.h"
#include "rtl/FormatSettings.h"
#include "vcl/Application.h"
#include "vcl/Gauge.h"
#include "vcl/Label.h"
#include "vcl/ScriptedDialogs.h"
#include "vcl/Sleep.h"

namespace estproc_test {

// The statistics panel of a form owned by an application object: a gauge
// of 200 x 40 pixels and the four labels.
struct Panel {
    QPointer<QWidget> forma;
    vcl::Gauge* barra = nullptr;
    vcl::Label* info = nullptr;
    vcl::Label* tiempo = nullptr;
    vcl::Label* itemActual = nullptr;
    vcl::Label* desProc = nullptr;
};
Panel CrearPanel(vcl::Application& application);

// What the panel shows.
struct Estado {
    QString info;
    QString tiempo;
    QString itemActual;
    QString desProc;
    int maximo = 0;
    int progreso = 0;
    QColor color;
    bool operator==(const Estado&) const = default;
};
void PrintTo(const Estado& estado, std::ostream* os);

// One process-register row.
struct Fila {
    double codEmpl = 0;
    QString nomEmpl;
    std::int32_t numRgpr = 0;
    QString desRgpr;
    std::int32_t nroRegi = 0;
};

// An application object with the panel on one of its forms, Spanish
// regional settings, scripted dialogs and a sleeper that records the pauses
// instead of waiting. The monitor is destroyed at the end of each test, so
// every test starts without one.
class PanelTest : public ::testing::Test {
protected:
    PanelTest();
    ~PanelTest() override;

    // InicEstadisticas on the panel, with or without its description label.
    void armar(std::int32_t items, bool local, bool conDescripcion = true);
    // ActEstadisticas on the panel.
    void actualizar(remote::Connection* conexion, std::int16_t empresa, std::int32_t sesion,
                    rtl::DateTime inicio = 0);
    Estado estado() const;
    // Runs `refresco` with a start 1 h 5 min 30 s ago and checks that the
    // elapsed-time label then reads the span from it to a moment of the
    // refresh (TDtmGnLibre::TimeEllapsed); answers the start.
    rtl::DateTime refrescarHaceUnaHora(const std::function<void(rtl::DateTime inicio)>& refresco);

    // Makes the local table of the monitor hold exactly `fila`, with every
    // register field but those named in `sin`.
    void llenarLocal(const Fila& fila, const QStringList& sin = {});

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    vcl::ScriptedDialogs m_dialogs;
    vcl::ScopedDialogs m_scopedDialogs{m_dialogs};
    std::vector<int> m_pausas;
    vcl::ScopedSleeper m_sleeper{[this](int ms) { m_pausas.push_back(ms); }};
    std::unique_ptr<vcl::Application> m_application = std::make_unique<vcl::Application>();
    Panel m_panel = CrearPanel(*m_application);
};

}  // namespace estproc_test
