#pragma once

#include <QIcon>
#include <QPixmap>

#include "packages/OMorvatOPR/TMvNavegador.h"

// The images of the package's buttons, drawn rather than loaded so that the
// package carries no resource files.
namespace OMorvatOPR::glyphs {

// A calendar as a two-image strip for vcl::BitButton::setGlyph(): the
// enabled image, then a greyed one; the bottom-left pixel is the
// transparent colour.
QPixmap calendarStrip();

// The image of a navigator button (Qt greys it when the button is disabled).
QIcon navigatorIcon(NavigateButton button);

}  // namespace OMorvatOPR::glyphs
