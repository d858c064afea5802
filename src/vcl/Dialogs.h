#pragma once

#include <QFlags>
#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "db/Qbe.h"
#include "report/Document.h"
#include "rtl/DateTime.h"

namespace vcl {

// Which route a dialog came by; a scripted service records it.
enum class DialogKind : std::uint8_t {
    Message,      // plain message box: text and OK, no icon
    Information,  // boxes with an icon and chosen buttons
    Warning,
    Error,
    Confirmation,
    Exception,  // the standard error display of a failure
    DatePicker,
    QueryByExample,
    ReportPreview,
    TextInput,
    SaveFile,
};
QString dialogKindName(DialogKind kind);  // "Mensaje", "Información", ...

enum class DialogIcon : std::uint8_t { None, Information, Warning, Error, Question };

enum class DialogButton : std::uint8_t { None = 0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
Q_DECLARE_FLAGS(DialogButtons, DialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogButtons)

// The button's caption as the user reads it ("Aceptar", "Cancelar", "Sí", "No").
QString DialogButtonText(DialogButton button);

// The answer a box gives when it is dismissed without a choice (closed, Escape):
// Cancel when offered, else No when offered, else OK.
DialogButton dismissAnswer(DialogButtons buttons);

// One message box. Texts are shown as plain text, never as markup; lines may
// be separated by CR (character 13 alone), LF or CR LF.
struct MessageRequest {
    DialogKind kind = DialogKind::Message;
    QString caption;
    QString text;
    DialogIcon icon = DialogIcon::None;
    DialogButtons buttons = DialogButton::Ok;  // at least one
};

// The one service through which the module and the component package show
// every dialog, so that tests and headless runs can answer them. Calls are
// made on the user-interface thread and return when the dialog is done.
//
// Implementations supply the four pure virtual functions, and the text and
// file-name questions where they can ask them; the conveniences below
// build the requests, filling an empty caption with the application's title
// (plain messages and errors) or the icon's caption ("Información",
// "Advertencia", "Error", "Confirmación").
class Dialogs {
public:
    virtual ~Dialogs();

    // Shows the box and answers the button chosen (one of request.buttons).
    virtual DialogButton messageBox(const MessageRequest& request) = 0;
    // Lets the user pick a day, starting on `initial`'s; answers midnight of
    // the day chosen, or nothing when cancelled. Raises rtl::EConvertError
    // when `initial` is no date of years 1..9999.
    virtual std::optional<rtl::DateTime> pickDate(rtl::DateTime initial,
                                                  const QString& caption) = 0;
    // Lets the user give conditions on the queryable fields of `fields` (see
    // db::isQueryable); answers them, possibly none, or nothing when cancelled.
    virtual std::optional<QList<db::QbeCondition>> queryByExample(const QList<db::QbeField>& fields,
                                                                  const QString& caption) = 0;
    // Shows the document's pages until the user closes the preview.
    virtual void showReportPreview(const report::Document& document) = 0;
    // Asks for one line of text, offering `initial`; answers it, or nothing
    // when cancelled. A service that cannot ask answers nothing.
    virtual std::optional<QString> inputText(const QString& caption, const QString& label,
                                             const QString& initial);
    // Asks where to save a file, suggesting `suggested`; `filter` lists the
    // kinds of file offered as the toolkit's file dialogs take them
    // ("Archivos CSV (*.csv)"). Answers the path, or nothing when cancelled.
    // A service that cannot ask answers nothing.
    virtual std::optional<QString> saveFileName(const QString& caption, const QString& suggested,
                                                const QString& filter);

    // Plain message box (no icon, OK) captioned with the application's title.
    void showMessage(const QString& text);
    // Boxes with an icon and a single OK button.
    void information(const QString& text, const QString& caption = {});
    void warning(const QString& text, const QString& caption = {});
    void error(const QString& text, const QString& caption = {});
    // A question; answers the button chosen among `buttons`.
    DialogButton confirm(const QString& text, const QString& caption = {},
                         DialogButtons buttons = DialogButton::Yes | DialogButton::No);
    // The standard error display: the failure's message exactly as raised
    // (rtl::Exception::message(), otherwise what() read as UTF-8) in an
    // error box with OK, captioned with the application's title.
    void showException(const std::exception& failure);

    // The title of the running application (its display name).
    static QString applicationTitle();

    // The process-wide service. Until one is set it is a Qt service when a
    // QApplication runs on a platform with a screen, and otherwise (no
    // QApplication, or the offscreen and minimal platforms, which nobody
    // can answer) a scripted service without answers that echoes every
    // dialog to stderr, so that nothing ever waits for a user who is not there.
    static Dialogs& current();
    // Makes `dialogs` (not owned; null restores the default) current and
    // answers the one it replaces (null when that was the default).
    static Dialogs* setCurrent(Dialogs* dialogs);

private:
    DialogButton box(DialogKind kind, DialogIcon icon, const QString& caption, const QString& text,
                     DialogButtons buttons);
};

// Makes a service current for its lifetime (tests and batch runners).
class ScopedDialogs {
public:
    explicit ScopedDialogs(Dialogs& dialogs);
    ~ScopedDialogs();
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

private:
    Dialogs* m_previous;
};

// Runs an event handler as the platform's event loop does: a failure of the
// exception family (rtl::Exception) goes to the current service's standard
// error display and the caller goes on; any other exception propagates.
void runGuarded(const std::function<void()>& handler);

}  // namespace vcl
