#include "vcl/Style.h"

#include <QGuiApplication>
#include <QPalette>

#include "report/Fonts.h"

namespace vcl {

QFont ArialFont(int pixelSize, bool bold)
{
    QFont font(report::DrawnFamily(QStringLiteral("Arial")));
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
