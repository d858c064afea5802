/*
 * Answers the forms' fonts and colours, computed afresh on each call.
 */
#include "vcl/Style.h"

#include <QGuiApplication>
#include <QPalette>

#include "report/Fonts.h"

namespace vcl {

QFont arialFont(int pixelSize, bool bold)
{
    QFont font(report::drawnFamily(QStringLiteral("Arial")));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QColor infoBackgroundColor()
{
    // Follows the application's current palette, so the colour may differ after a palette change.
    return QGuiApplication::palette().color(QPalette::ToolTipBase);
}

QColor readOnlyCellColor()
{
    return QColor(233, 233, 233);
}

}  // namespace vcl
