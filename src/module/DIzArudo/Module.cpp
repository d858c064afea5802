/*
 * Puts the module into a host program and takes it out again. Load checks the thread, copies the
 * host's arguments into the global variables, then creates two data modules and the form; Unload
 * undoes this in reverse order. One state record holds what the load created, and the accessors
 * and resize calls read it, so they do nothing or answer null when no load is in place. All of it
 * belongs to the thread of the QApplication, which only Load checks.
 */
#include "module/DIzArudo/Module.h"

#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <memory>

#include "module/DIzArudo/FreeParameters.h"
#include "module/DIzArudo/ServerIdentity.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"
#include "rtl/Trim.h"
#include "vcl/Application.h"
#include "vcl/Translations.h"

using DNmPvaca::TDtmNmPvaca;
using UGnLibre::TDtmGnLibre;
using UNmPvaca::TFrmNmPvaca;

namespace DIzArudo {

namespace {

// The objects of the load in place. Guarded pointers: a host that destroys
// the embedded form with its own frame leaves nothing dangling here.
struct ModuleState {
    QPointer<TDtmGnLibre> library;
    QPointer<TDtmNmPvaca> vacation;
    QPointer<TFrmNmPvaca> form;
    std::unique_ptr<vcl::Application> ownApplication;
};

ModuleState& state()
{
    // Built on the first call, so this record needs no work while the library is being loaded.
    static ModuleState instance;
    return instance;
}

void requireUiThread()
{
    // The cast gives null without an application object and also for one that is not a
    // QApplication, so both cases raise the same error.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) {
        throw rtl::Exception(
            QStringLiteral("El módulo DIzArudo necesita un programa anfitrión con interfaz gráfica "
                           "(QApplication)."));
    }
    if (QThread::currentThread() != application->thread()) {
        throw rtl::Exception(QStringLiteral(
            "El módulo DIzArudo se llama desde un hilo que no es el de la interfaz gráfica."));
    }
}

void writeHostGlobals(const remote::SessionValues& arguments)
{
    using namespace OMvGnProceOP;
    gStParSrv = arguments.server;
    gStParUsu = arguments.user;
    gStParPas = arguments.password;
    gStParEmp = arguments.company;
    gStParHpv = arguments.parameters;
    gStAliasCnx = arguments.alias;
    // Only a text with something besides blanks is split: its entries go to gSlParams, and
    // gStParHpv keeps just the condition part.
    if (!rtl::Trim(gStParHpv).isEmpty()) {
        FreeParameters split = SplitFreeParameters(gStParHpv);
        gSlParams = std::move(split.entries);
        gStParHpv = std::move(split.condition);
    }
    gStProtocolo = arguments.protocol;
    gStServerGUID = QString::fromUtf16(kServerGUID);
    gStServerName = QString::fromUtf16(kServerName);
    gStServerGUIDNet = QString::fromUtf16(kServerGUIDNet);
    gStServerNameNet = QString::fromUtf16(kServerNameNet);
    gStPublicKeyToken = QString::fromUtf16(kPublicKeyToken);
    ClientVersion client = SplitClientVersion(arguments.clientVersion);
    gStVersionCliente = std::move(client.version);
    gStFechaCliente = std::move(client.date);
}

vcl::Application& application()
{
    // An application that is already alive is used as it is and ownApplication stays empty, so the
    // reset in Unload has nothing of the host's to destroy.
    ModuleState& module = state();
    if (vcl::Application* alive = vcl::Application::instance())
        return *alive;
    module.ownApplication = std::make_unique<vcl::Application>();
    vcl::installToolkitTranslations();
    return *module.ownApplication;
}

}  // namespace

ClientVersion SplitClientVersion(const QString& text)
{
    // "7.2;15/03/2024;x" gives version "7.2" and date "15/03/2024;x".
    const qsizetype separator = text.indexOf(u';');
    if (separator < 0)
        return {text, QString()};
    return {text.left(separator), text.mid(separator + 1)};
}

WId Load(const remote::SessionValues& arguments)
{
    requireUiThread();
    if (Loaded()) {
        throw rtl::Exception(QStringLiteral(
            "El módulo DIzArudo ya está cargado; descárguelo antes de cargarlo de nuevo."));
    }
    // The globals are written before the first create, so code that runs during the creation
    // already finds them filled.
    writeHostGlobals(arguments);

    ModuleState& module = state();
    vcl::Application& owner = application();
    // Each pointer is stored as soon as its object exists. If a later creation raises, Loaded
    // answers true and Unload can destroy the earlier objects.
    module.library = owner.create<TDtmGnLibre>();
    module.vacation = owner.create<TDtmNmPvaca>();
    module.form = OMvGnProceOP::TFrmFormaProcesos::Create<TFrmNmPvaca>(owner);
    return module.form->winId();
}

void Unload()
{
    // Taken out first, so that a close handler that unloads again finds
    // nothing left to do.
    ModuleState taken = std::move(state());
    state() = ModuleState();
    if (taken.form) {
        // If closing already destroys the form, the guarded pointer becomes null and the delete
        // has no effect.
        taken.form->close();
        delete taken.form.data();
    }
    delete taken.vacation.data();
    delete taken.library.data();
    // The application goes last, because the objects above were created through it.
    taken.ownApplication.reset();
}

bool Loaded()
{
    const ModuleState& module = state();
    return module.library || module.vacation || module.form;
}

TDtmGnLibre* LibraryDataModule()
{
    return state().library;
}

TDtmNmPvaca* VacationDataModule()
{
    return state().vacation;
}

TFrmNmPvaca* VacationForm()
{
    return state().form;
}

void CambiarTamano(std::int32_t width, std::int32_t height)
{
    if (TFrmNmPvaca* form = state().form)
        form->CambiarTamano(width, height);
}

void CambiarAltura(std::int32_t height)
{
    if (TFrmNmPvaca* form = state().form)
        form->CambiarAltura(height);
}

std::int32_t DecimalInteger(const QString& text)
{
    // Blanks and a sign pass, as in " -12 ", while "0x1F" and "$1F" stop here. The pattern does
    // not limit the number of digits; the range is left to StrToInt.
    static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!decimal.match(text).hasMatch())
        throw rtl::EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return rtl::StrToInt(text);
}

}  // namespace DIzArudo
