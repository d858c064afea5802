#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <concepts>
#include <cstdint>

#include "rtl/Variant.h"
#include "vcl/Application.h"

class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStatusBar;

namespace vcl {
class BitButton;
}

namespace OMorvatOPR {
class LvClientDataSet;
class LvDCOMConnection;
class TMvDBQbe;
class TMvNotas;
}  // namespace OMorvatOPR

namespace OMvGnProceOP {

// The base process form of the suite (unit OMvGnProceOP): the window a process
// module derives its own form from. It brings the connection to the
// application server, the company selector, the command panel, a progress
// bar, the scroll box for the derived form's own controls, a status bar and
// the notes component.
//
// Components are public, named as the suite names them (objectName equals
// the member's name) and owned by the form. Containers lay their controls
// out with an AnchorLayout (anchorLayoutOf), so a derived form moves an
// inherited control by placing it again in its container; the derived
// form's own controls go into ScBFrm->widget().
//
// Handlers are virtual: a derived form's handler runs in place of the base's
// and calls the base's where it inherits it, as the suite's forms do. Clicks
// run under vcl::runGuarded.
//
// Design (pixels at 96 dpi, client area 814 x 454):
//   ScBFrm       0, 0, 814, 274  anchored on all sides
//   PnlOkCancel  191, 278, 410, 44  anchored at the bottom, kept centred:
//                BitBtnAcepta 20, MvDBQbe1 116, BitBtnCancela 212,
//                BitBtnAyuda 308 (each at top 9, 90 x 28)
//   PnlProgreso  0, 335, 814, 24 with ProgressBar1 8, 3, 798, 18
//   PnlEmpresa   0, 359, 814, 76 with LblEmpresa and cmbEmpresa
//   StatusBar1   0, 435, 814, 19
class TFrmFormaProcesos : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{814, 454};
    // COD_USUA holds this many characters.
    static constexpr qsizetype kMaxUserCode = 8;

    explicit TFrmFormaProcesos(QWidget* parent = nullptr);
    ~TFrmFormaProcesos() override;

    // Creates a form of class Form, owned by `application`, and runs its
    // creation handler FormCreate. When the handler raises, the form is
    // destroyed (the application forgets it) and the failure propagates, so
    // nothing of the form is kept.
    template <class Form>
    static Form* Create(vcl::Application& application);

    // The creation handler. From the host globals (HostGlobals.h), in this
    // order:
    //  1. the user code gStCodiUsua: gStParUsu trimmed and upper-cased;
    //     refused (rtl::Exception) when blank or longer than kMaxUserCode;
    //  2. DCOMCnction gets the session values and, when they are set, the
    //     server identities gStServerGUID and gStServerName, and connects;
    //  3. gInSessionID: a new number from the server ("ObtenerSesion"),
    //     unique across workstations;
    //  4. cmbEmpresa is filled from CdsGnEmpre ("CODE - NAME", by code) and
    //     the company gStParEmp names (a code) is selected, the first one when
    //     gStParEmp is blank, none when it names no company; with a company
    //     selected, cmbEmpresaChange runs.
    // Raises what connecting and the server raise (for instance
    // rtl::EDatabaseError for a database that cannot be opened); gStCodiUsua
    // and gInSessionID are then only set when their step was reached.
    virtual void FormCreate(QObject* Sender);
    // Stores the selected company's code in the application object's Tag
    // (0 without a selection). Runs when the user picks a company.
    virtual void cmbEmpresaChange(QObject* Sender);
    // The query-by-example button's click, before it queries; nothing here.
    virtual void MvDBQbe1Click(QObject* Sender);
    // The accept button; the base form has no process of its own to run.
    virtual void BitBtnAceptaClick(QObject* Sender);
    // Closes the process: the form closes (its close handling runs).
    virtual void BitBtnCancelaClick(QObject* Sender);
    // Shows the process title and the form's name in an information box.
    virtual void BitBtnAyudaClick(QObject* Sender);

    // Calls the application server's remote function pStFuncion with the
    // payload pVaDatos. Answers the function's 32-bit result: 0 on success;
    // otherwise pStMensaje holds the server's message (a text of its own when
    // the server gave none). pVaResultado receives the function's result
    // argument. Raises what reaching the server raises (connection failures,
    // an unknown function), which is no answer of the function.
    std::int32_t ExecRemoteFunction(const QString& pStFuncion, const rtl::Variant& pVaDatos,
                                    rtl::Variant& pVaResultado, QString& pStMensaje);

    // The host frame's new size: width, then height, in pixels; a negative
    // value counts as 0.
    void CambiarTamano(std::int32_t pInAncho, std::int32_t pInAlto);
    // The host frame's new height; the width stays.
    void CambiarAltura(std::int32_t pInAlto);

    // The caption of the process's message boxes: the notes component's form
    // title, else the window title.
    QString TituloProceso() const;

    // The company selected in cmbEmpresa, or 0 without a selection.
    std::int32_t selectedCompany() const;

    OMorvatOPR::LvDCOMConnection* const DCOMCnction;
    OMorvatOPR::LvClientDataSet* const CdsGnEmpre;
    QScrollArea* const ScBFrm;
    QFrame* const PnlOkCancel;
    vcl::BitButton* const BitBtnAcepta;
    OMorvatOPR::TMvDBQbe* const MvDBQbe1;
    vcl::BitButton* const BitBtnCancela;
    vcl::BitButton* const BitBtnAyuda;
    QFrame* const PnlProgreso;
    QProgressBar* const ProgressBar1;
    QFrame* const PnlEmpresa;
    QLabel* const LblEmpresa;
    QComboBox* const cmbEmpresa;
    QStatusBar* const StatusBar1;
    OMorvatOPR::TMvNotas* const NotasMorvat;

private:
    void layOut();
    void wireHandlers();
    void fillCompanies();
    void showSessionState();
};

template <class Form>
Form* TFrmFormaProcesos::Create(vcl::Application& application)
{
    static_assert(std::derived_from<Form, TFrmFormaProcesos>, "process forms derive from the base");
    Form* form = application.create<Form>();
    try {
        form->FormCreate(form);
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}

}  // namespace OMvGnProceOP
