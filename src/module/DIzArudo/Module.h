#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

#include "remote/SessionValues.h"

namespace UGnLibre {
class TDtmGnLibre;
}  // namespace UGnLibre
namespace DNmPvaca {
class TDtmNmPvaca;
}  // namespace DNmPvaca
namespace UNmPvaca {
class TFrmNmPvaca;
}  // namespace UNmPvaca

// The module's boundary behind the C exports: the load, the unload and the
// resizes, in C++ terms (exceptions of the rtl family). Everything runs on
// the thread of the host's QApplication.
namespace DIzArudo {

// The client version argument split at its first ";": the text before it
// and everything after it (so a second ";" stays in the date). Without a
// ";" the whole text is the version and the date is empty.
struct ClientVersion {
    QString version;
    QString date;
};
ClientVersion SplitClientVersion(const QString& text);

// Writes the host globals from the load's arguments 2 to 9 (`arguments`,
// whose clientVersion is "VERSION;DATE"), then creates through the
// application object, in this order, the general library data module, the
// vacation data module and the vacation form, remembers them and answers the form's native window
// id (the window is created here). The application object is the one alive, else one the module
// makes and destroys again at Unload. The form reaches its application server
// "MNmPvaca.MNmPvacaDmr" through the process's server registry, where what
// hosts the module has registered it (morvat::appserver_registration).
//
// Raises rtl::Exception, before anything is written, without a QApplication
// on the calling thread or while a load is still in place (call Unload
// first, also after a failed load); then passes on what the creation raises:
// the object whose creation failed is not kept, those created before it stay
// until Unload.
WId Load(const remote::SessionValues& arguments);

// Closes the form (its close handling runs) and destroys it, then destroys
// the vacation data module, then the library data module, each when it
// exists, and finally an application object of the module's own. Without a
// load in place nothing happens, so a second unload is harmless.
void Unload();

// True from a load (also one that failed after creating something) until
// the unload.
bool Loaded();

// The objects of the load in place, or null.
UGnLibre::TDtmGnLibre* LibraryDataModule();
DNmPvaca::TDtmNmPvaca* VacationDataModule();
UNmPvaca::TFrmNmPvaca* VacationForm();

// The host frame's size (width, height) and height, handed to the form;
// without a form nothing happens.
void CambiarTamano(std::int32_t width, std::int32_t height);
void CambiarAltura(std::int32_t height);

// A resize text: a decimal integer of 32 bits with an optional sign and
// surrounding blanks. Raises rtl::EConvertError for anything else
// (including the hexadecimal forms that the platform's StrToInt accepts).
std::int32_t DecimalInteger(const QString& text);

}  // namespace DIzArudo
