/*
 * Swaps the family name Arial for a family with the same letter widths and makes its font files
 * known to Qt the first time that is needed.
 */
#include "report/Fonts.h"

#include <QFontDatabase>

namespace report {

namespace {

constexpr QStringView kArial = u"Arial";
constexpr QStringView kArialTwin = u"Liberation Sans";

bool registerArialTwin()
{
    const QString folder = QStringLiteral("/usr/share/fonts/truetype/liberation2/");
    for (const char* face : {"Regular", "Bold", "Italic", "BoldItalic"}) {
        QFontDatabase::addApplicationFont(
            folder + QStringLiteral("LiberationSans-%1.ttf").arg(QLatin1StringView(face)));
    }
    return true;
}

}  // namespace

QString drawnFamily(const QString& family)
{
    if (family.compare(kArial, Qt::CaseInsensitive) != 0)
        return family;
    // A static local is initialised once, even with several threads, so the files are registered
    // on the first request for Arial and not again.
    [[maybe_unused]] static const bool registered = registerArialTwin();
    return kArialTwin.toString();
}

}  // namespace report
