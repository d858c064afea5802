#include "vcl/Style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>

namespace vcl {

namespace {

bool registerArialFamily()
{
    const QString folder = QStringLiteral("/usr/share/fonts/truetype/liberation2/");
    for (const char* face : {"Regular", "Bold", "Italic", "BoldItalic"})
        QFontDatabase::addApplicationFont(
            folder + QStringLiteral("LiberationSans-%1.ttf").arg(QLatin1StringView(face)));
    return true;
}

}  // namespace

QFont ArialFont(int pixelSize, bool bold)
{
    [[maybe_unused]] static const bool registered = registerArialFamily();
    QFont font(QString::fromLatin1(kArialFamily));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QColor InfoBackgroundColor()
{
    return QGuiApplication::palette().color(QPalette::ToolTipBase);
}

QColor ReadOnlyCellColor()
{
    return QColor(233, 233, 233);
}

}  // namespace vcl
