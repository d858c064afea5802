#include "vcl/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVariant>

namespace vcl {

namespace {

constexpr char kInstalledMark[] = "morvatToolkitTranslations";

}  // namespace

bool installToolkitTranslations()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    // Marked on the application, not in this unit: a program and the module
    // it loads each carry their own copy of it.
    if (application->property(kInstalledMark).toBool())
        return true;
    // The translator lives as long as the application it is installed in.
    auto* translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_es"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    application->setProperty(kInstalledMark, true);
    return true;
}

}  // namespace vcl
