#pragma once

#include "packages/OMvGnProceOP/TFrmFormaProcesos.h"

// The vacation form: the module's one window, derived from the base process
// form. Its objectName is "FrmNmPvaca"; the load creates it through
// Ugnproce::TFrmFormaProcesos::Create after both data modules.
//
// What it holds now: the caption, the client area of 814 x 454 pixels, the
// server identity of its connection, the notes, the inherited command panel
// as this form arranges it (the panel at 191, 278, 314 x 44 with the accept
// button at 20 and the query button at 116 in sight, help and cancel moved
// below the panel's visible height) and the creation handler. The work
// table's grid, the statistics tab, the errors button and the handlers of
// the vacation process are not part of it yet.
class TFrmNmPvaca : public Ugnproce::TFrmFormaProcesos {
    Q_OBJECT

public:
    static constexpr QStringView kNombProg = u"MNmPvaca";
    static constexpr QStringView kTituloRpt = u"Reporte de Errores de MNmPvaca";

    explicit TFrmNmPvaca(QWidget* parent = nullptr);
    ~TFrmNmPvaca() override;

    // 1. the query-by-example button queries QryNmPvaca of the vacation data
    //    module, when that data module has it;
    // 2. gStNombProg becomes "MNmPvaca";
    // 3. the base form's creation runs;
    // 4. the general library data module gets the user code, the program
    //    code, the report title "Reporte de Errores de MNmPvaca" and an empty
    //    report definition;
    // 5. gBoActualiza is false.
    // Raises rtl::Exception when a data module is missing and what the base
    // form's creation raises; steps after a failure do not run.
    void FormCreate(QObject* Sender) override;

    bool actualiza() const { return gBoActualiza; }

private:
    bool gBoActualiza = false;
};
