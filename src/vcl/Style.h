#pragma once

#include <QColor>
#include <QFont>

namespace vcl {

// Fonts and colours the forms are drawn with. Sizes are pixels at 96 dpi,
// which are Qt's device-independent pixels.

// Arial of the given pixel height (the em, as the original's negative font
// heights give it), in the family drawn for it (report::drawnFamily).
QFont arialFont(int pixelSize, bool bold = false);

// The system's tooltip background (grids that show editable data).
QColor infoBackgroundColor();

// RGB(233, 233, 233): the background of read-only grid columns.
QColor readOnlyCellColor();

}  // namespace vcl
