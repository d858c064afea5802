#pragma once

#include <QColor>
#include <QFont>

namespace vcl {

// Fonts and colours the forms are drawn with. Sizes are pixels at 96 dpi,
// which are Qt's device-independent pixels.

// The family drawn where the forms name Arial: Liberation Sans, whose
// letters have Arial's widths, so that captions fit where they were placed.
// Chosen by name rather than left to the font system's aliases, which may
// map Arial to a face of other widths.
inline constexpr char kArialFamily[] = "Liberation Sans";

// Arial of the given pixel height (the em, as the original's negative font
// heights give it), drawn in kArialFamily. The first call registers the
// family's files from the Debian package fonts-liberation2 with the
// application, where they are installed.
QFont ArialFont(int pixelSize, bool bold = false);

// The system's tooltip background (grids that show editable data).
QColor InfoBackgroundColor();

// RGB(233, 233, 233): the background of read-only grid columns.
QColor ReadOnlyCellColor();

}  // namespace vcl
