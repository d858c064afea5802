#pragma once

#include <QString>

namespace report {

class Document;

// A prepared report kept in a file of its own, so that a preview can show
// it again later exactly as it was laid out, without the data it came from.
// The file holds texts with their styles, fonts and places, and pictures;
// opening lays the texts out again with the same fonts.
inline constexpr const char* kDocumentFileSuffix = "mrp";

// Writes the document (see writeFileAtomically). Raises rtl::EInOutError.
void saveDocument(const Document& document, const QString& path);

// Raises rtl::EInOutError in Spanish when the file cannot be read, is not a
// saved report, or is damaged; nothing of a damaged file is shown.
Document loadDocument(const QString& path);

}  // namespace report
