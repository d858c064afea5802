// morvat-pvaca: the vacation scheduling job without a screen (see
// BatchOptions.h and --help).
#include <QApplication>
#include <QTextStream>

#include "batch/BatchOptions.h"
#include "batch/BatchRun.h"
#include "batch/StopSignals.h"
#include "rtl/Exception.h"
#include "vcl/Translations.h"

namespace {

// The command speaks through its own streams: Qt's notes and warnings (a
// missing runtime folder, fonts of the offscreen platform) would break the
// one-line messages that scripts read. Only Qt's critical and fatal
// messages get through.
void quietQt(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << "morvat-pvaca: " << message << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quietQt);
    batch::catchStopSignals();
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const std::optional<batch::BatchOptions> options = batch::parseBatchOptions(arguments, error);
    if (!options) {
        err << "morvat-pvaca: " << error << '\n';
        return batch::kFailed;
    }
    if (options->help) {
        out << batch::helpText();
        return 0;
    }
    if (options->version) {
        out << "morvat-pvaca " MORVAT_VERSION "\n";
        return 0;
    }

    // Nobody looks at the form: it is drawn offscreen, whatever display there is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvat-pvaca"));
    QApplication::setApplicationDisplayName(QStringLiteral("Morvat"));
    QApplication::setApplicationVersion(QStringLiteral(MORVAT_VERSION));
    vcl::installToolkitTranslations();
    try {
        batch::BatchRun run(*options, out, err);
        return run.run();
    } catch (const std::exception& failure) {
        const auto* own = dynamic_cast<const rtl::Exception*>(&failure);
        out.flush();
        err << "morvat-pvaca: " << (own ? own->message() : QString::fromUtf8(failure.what()))
            << '\n';
        return batch::kFailed;
    }
}
