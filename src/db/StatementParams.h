#pragma once

#include <QString>
#include <QStringList>

namespace db {

// The ":NAME" parameters of a statement text, in order of first appearance,
// each once (names compare without regard to case; the first spelling is
// kept). A name is letters, digits and "_" after the colon. Skipped: text in
// single quotes, quoted identifiers in double quotes, "--" and "/* */"
// comments, and "::" (a cast, not a parameter).
QStringList StatementParamNames(const QString& text);

}  // namespace db
