#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include "db/SqlTokens.h"

namespace db {

// The ":NAME" parameters of a statement text as `engine` reads it
// (SqlTokens.h), in order of first appearance, each once (names compare
// without regard to case; the first spelling is kept). A name is letters,
// digits and "_" after the colon; "::" is a cast, and quoted texts, quoted
// names and comments hold no parameter.
QStringList statementParamNames(QStringView text, SqlEngine engine);

}  // namespace db
