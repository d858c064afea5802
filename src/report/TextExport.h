#pragma once

#include <QString>

namespace report {

class Document;

// Width of one character column of the text export, in page pixels.
inline constexpr double kTextColumnWidth = 7.0;

// The document as plain text, the way a text-only printer would show it:
// every printed text line at the character column of its position (one
// column per kTextColumnWidth), lines that share a row side by side, no
// frames or fills, no empty lines, every run of columns that is blank on all
// lines of a page narrowed to one blank (and removed at the left edge), and
// trailing blanks cut. Lines end in "\n"; pages after the first start with
// a form feed.
QString documentText(const Document& document);

// Writes documentText() as UTF-8 to `path` a page at a time, without holding
// the whole text (see AtomicFileWriter). Raises rtl::EInOutError.
void exportToText(const Document& document, const QString& path);

}  // namespace report
