// morvat-host: loads the vacation module, embeds its window and hands it the
// session (see HostOptions.h for the options).
#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextStream>

#include <unistd.h>

#include <utility>

#include "direct/ConnectionSpec.h"
#include "host/HostOptions.h"
#include "host/HostWindow.h"
#include "host/ModuleLibrary.h"
#include "remote/SessionValues.h"
#include "report/OutputGuard.h"
#include "report/SafeFile.h"
#include "rtl/Exception.h"
#include "session/Session.h"
#include "vcl/Translations.h"

namespace {

// kUsage is for runs refused before the application starts: a bad command line, a screenshot over
// the database, no display. kFailed is for what goes wrong after that.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

void say(const QString& line)
{
    QTextStream(stderr) << "morvat-host: " << line << '\n';
}

bool hasDisplay()
{
    // An empty variable counts as unset. A chosen Qt platform is enough by itself, since one such
    // as offscreen needs no display server.
    return !qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty() ||
           !qEnvironmentVariable("DISPLAY").isEmpty() ||
           !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
}

// Started from the desktop's menu there is no terminal to show standard
// error, so a refused command line is shown in a box there as well.
int refuseCommandLine(int& argc, char** argv, const QString& message)
{
    say(message);
    // On the offscreen platform nobody could see or close the box, and the program would wait for
    // ever.
    if (!isatty(STDERR_FILENO) && hasDisplay() &&
        qEnvironmentVariable("QT_QPA_PLATFORM") != u"offscreen") {
        // Qt allows one application object at a time. main() returns straight after this function
        // and so never creates its own as well.
        QApplication application(argc, argv);
        vcl::installToolkitTranslations();
        QMessageBox::critical(nullptr, QStringLiteral("Morvat"), message);
    }
    return kUsage;
}

// The client's version and the date of this program's build.
QString clientVersion()
{
    // The executable's modification time serves as the build date, so a copy that does not keep
    // the time changes it. Both calls need main() to have created the application and set its
    // version first.
    const QDate built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
    return QStringLiteral("%1;%2").arg(QCoreApplication::applicationVersion(),
                                       built.toString(QStringLiteral("dd/MM/yyyy")));
}

int saveScreenshot(host::HostWindow& window, const QString& file)
{
    // Lets pending layout and paint events run, so that the picture shows the finished form.
    QCoreApplication::processEvents();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image is encoded in memory first: if that fails, the target file has not been touched.
    const bool drawn = window.grab().save(&buffer, "PNG");
    // Closing unloads the module through closeEvent. It comes before the check so that both
    // outcomes leave the module unloaded.
    window.close();
    if (!drawn) {
        say(QStringLiteral("No se pudo guardar la imagen %1.").arg(file));
        return kFailed;
    }
    report::writeFileAtomically(file, png);
    return 0;
}

// A screenshot over the session's database would destroy it, so that is
// refused before anything loads.
bool screenshotSparesDatabase(const host::HostOptions& options)
{
    if (options.screenshot.isEmpty())
        return true;
    try {
        // An alias that cannot be parsed ends in the same refusal as a clash, because both calls
        // sit in this block.
        report::checkOutputs(
            {{QStringLiteral("--screenshot"), options.screenshot}},
            direct::ConnectionSpec::parse(options.alias, {}, options.user).localFiles());
        return true;
    } catch (const rtl::Exception& refusal) {
        say(refusal.message());
        return false;
    }
}

int run(const host::HostOptions& options)
{
    // Without a screenshot file there is a user at hand; openSession is told which case it is.
    const bool interactive = options.screenshot.isEmpty();
    session::SessionLogin login = session::openSession(options, interactive);

    remote::SessionValues session = session::moduleSession(options, std::move(login));
    session.parameters = options.parameters;
    session.clientVersion = clientVersion();

    const QString modulePath = options.modulePath.isEmpty()
                                   ? host::defaultModulePath(QCoreApplication::applicationDirPath())
                                   : options.modulePath;
    // Declared before the window, which keeps a reference to it, and so destroyed after it.
    host::ModuleLibrary module(modulePath);
    host::HostWindow window(module);
    const MvOpHandle handle = module.load(session);
    // The module has taken its arguments by now, so this copy of the password is dropped before
    // the event loop starts.
    session.password.clear();
    // Embedding comes before show(), so the frame already has the form's size when it first
    // appears.
    window.embed(handle);
    window.show();
    if (!interactive)
        return saveScreenshot(window, options.screenshot);
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<host::HostOptions> options = host::parseHostOptions(arguments, error);
    if (!options)
        return refuseCommandLine(argc, argv, error);
    // Help and version are answered before the application object exists, so they work without a
    // display.
    if (!options->helpText.isEmpty()) {
        QTextStream(stdout) << options->helpText;
        return 0;
    }
    if (options->version) {
        QTextStream(stdout) << "morvat-host " MORVAT_VERSION "\n";
        return 0;
    }
    if (!screenshotSparesDatabase(*options))
        return kUsage;
    // Must be set before QApplication is constructed, which is when Qt picks its platform. It also
    // makes hasDisplay() true below, so a screenshot run gets past that check. A platform the user
    // chose is kept.
    if (!options->screenshot.isEmpty() && qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!hasDisplay()) {
        say(
            QStringLiteral("no hay pantalla (DISPLAY y WAYLAND_DISPLAY están vacías); "
                           "use --screenshot ARCHIVO.png para dibujar la ventana sin ella."));
        return kUsage;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvat-host"));
    QApplication::setApplicationDisplayName(QStringLiteral("Morvat"));
    QApplication::setApplicationVersion(QStringLiteral(MORVAT_VERSION));
    vcl::installToolkitTranslations();
    try {
        return run(*options);
    } catch (const rtl::Exception& failure) {
        say(failure.message());
        // A screenshot run shows no box, since it may have nobody to close it; the message on
        // standard error has to do.
        if (options->screenshot.isEmpty())
            QMessageBox::critical(nullptr, QStringLiteral("Morvat"), failure.message());
        return kFailed;
    }
}
