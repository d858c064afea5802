/*
 * Turns requests for messages, warnings, errors and confirmations into one messageBox call on the
 * Dialogs object they are made on. Dialogs::current gives the object set through setCurrent, which
 * ScopedDialogs does for the length of a scope, or else a default chosen by whether the process
 * can show windows. The convenience methods go through box, which fills in an empty caption, and
 * runGuarded reports a handler's failure by the same path.
 */
#include "vcl/Dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

#include "rtl/Exception.h"
#include "vcl/QtDialogs.h"
#include "vcl/ScriptedDialogs.h"

namespace vcl {

namespace {

// Not owned: the object must stay alive until another takes its place. Null selects the default.
Dialogs* s_current = nullptr;

QString iconCaption(DialogIcon icon)
{
    switch (icon) {
        case DialogIcon::Information:
            return QStringLiteral("Información");
        case DialogIcon::Warning:
            return QStringLiteral("Advertencia");
        case DialogIcon::Error:
            return QStringLiteral("Error");
        case DialogIcon::Question:
            return QStringLiteral("Confirmación");
        case DialogIcon::None:
            break;
    }
    return Dialogs::applicationTitle();
}

// Widgets need a QApplication; with no application object, or one of a lesser class, the cast
// gives null. The offscreen and minimal platforms show nothing a user could answer.
bool canShowWindows()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

Dialogs& defaultDialogs()
{
    if (canShowWindows()) {
        static QtDialogs qt;
        return qt;
    }
    // Declared before the dialogs that hold its address: statics are destroyed in reverse order,
    // so the stream goes last.
    static QTextStream err(stderr);
    static ScriptedDialogs headless(&err);
    return headless;
}

}  // namespace

QString dialogKindName(DialogKind kind)
{
    switch (kind) {
        case DialogKind::Message:
            return QStringLiteral("Mensaje");
        case DialogKind::Information:
            return QStringLiteral("Información");
        case DialogKind::Warning:
            return QStringLiteral("Advertencia");
        case DialogKind::Error:
            return QStringLiteral("Error");
        case DialogKind::Confirmation:
            return QStringLiteral("Confirmación");
        case DialogKind::Exception:
            return QStringLiteral("Excepción");
        case DialogKind::DatePicker:
            return QStringLiteral("Fecha");
        case DialogKind::QueryByExample:
            return QStringLiteral("Consulta");
        case DialogKind::ReportPreview:
            return QStringLiteral("Vista previa");
        case DialogKind::TextInput:
            return QStringLiteral("Texto");
        case DialogKind::SaveFile:
            return QStringLiteral("Guardar archivo");
    }
    return {};
}

QString DialogButtonText(DialogButton button)
{
    switch (button) {
        case DialogButton::Ok:
            return QStringLiteral("Aceptar");
        case DialogButton::Cancel:
            return QStringLiteral("Cancelar");
        case DialogButton::Yes:
            return QStringLiteral("Sí");
        case DialogButton::No:
            return QStringLiteral("No");
        case DialogButton::None:
            break;
    }
    return {};
}

// Cancel wins over No: Yes, No and Cancel give Cancel, Yes and No give No, and a set with neither
// gives Ok.
DialogButton dismissAnswer(DialogButtons buttons)
{
    if (buttons.testFlag(DialogButton::Cancel))
        return DialogButton::Cancel;
    if (buttons.testFlag(DialogButton::No))
        return DialogButton::No;
    return DialogButton::Ok;
}

Dialogs::~Dialogs() = default;

// nullopt means no answer, which a caller can tell from an empty text.
std::optional<QString> Dialogs::inputText(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

std::optional<QString> Dialogs::saveFileName(const QString&, const QString&, const QString&)
{
    return std::nullopt;
}

DialogButton Dialogs::box(DialogKind kind, DialogIcon icon, const QString& caption,
                          const QString& text, DialogButtons buttons)
{
    // An empty caption gives way to the icon's; showMessage passes no icon, so its box carries the
    // application title.
    return messageBox({kind, caption.isEmpty() ? iconCaption(icon) : caption, text, icon, buttons});
}

void Dialogs::showMessage(const QString& text)
{
    box(DialogKind::Message, DialogIcon::None, {}, text, DialogButton::Ok);
}

void Dialogs::information(const QString& text, const QString& caption)
{
    box(DialogKind::Information, DialogIcon::Information, caption, text, DialogButton::Ok);
}

void Dialogs::warning(const QString& text, const QString& caption)
{
    box(DialogKind::Warning, DialogIcon::Warning, caption, text, DialogButton::Ok);
}

void Dialogs::error(const QString& text, const QString& caption)
{
    box(DialogKind::Error, DialogIcon::Error, caption, text, DialogButton::Ok);
}

DialogButton Dialogs::confirm(const QString& text, const QString& caption, DialogButtons buttons)
{
    return box(DialogKind::Confirmation, DialogIcon::Question, caption, text, buttons);
}

void Dialogs::showException(const std::exception& failure)
{
    // An rtl::Exception gives its text as message(); for other exceptions what() is read as UTF-8.
    const auto* own = dynamic_cast<const rtl::Exception*>(&failure);
    const QString text = own ? own->message() : QString::fromUtf8(failure.what());
    box(DialogKind::Exception, DialogIcon::Error, applicationTitle(), text, DialogButton::Ok);
}

QString Dialogs::applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

Dialogs& Dialogs::current()
{
    return s_current ? *s_current : defaultDialogs();
}

// Hands back the previous object so that the caller can restore it; nested replacements must
// therefore be undone in reverse order.
Dialogs* Dialogs::setCurrent(Dialogs* dialogs)
{
    Dialogs* previous = s_current;
    s_current = dialogs;
    return previous;
}

ScopedDialogs::ScopedDialogs(Dialogs& dialogs) : m_previous(Dialogs::setCurrent(&dialogs)) {}

ScopedDialogs::~ScopedDialogs()
{
    Dialogs::setCurrent(m_previous);
}

void runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const rtl::Exception& failure) {
        // Other exception types pass through to the caller. current() is looked up after the
        // handler has unwound, so a ScopedDialogs local to it is already undone.
        Dialogs::current().showException(failure);
    }
}

}  // namespace vcl
