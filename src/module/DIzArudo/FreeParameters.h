#pragma once

#include <QString>
#include <QStringList>

namespace DIzArudo {

// What the load makes of the host's free parameter text.
struct FreeParameters {
    // Every entry that does not begin with "AND" (any case), in order.
    QStringList entries;
    // The first entry that begins with "AND", as written, or empty.
    QString condition;
};

// Splits the free parameter text into entries: blanks separate entries and
// never reach them; double quotes group words with blanks into one entry and
// never reach it; case is kept. The host's tokeniser is reproduced step by
// step, quirks included, because hosts already pass texts shaped for it: a
// leading blank yields one empty entry, and an unclosed quote yields an empty
// entry followed by the rest.
//
// The caller decides whether to split at all: a text that is blank after
// trimming is left untouched by the load.
FreeParameters SplitFreeParameters(const QString& text);

}  // namespace DIzArudo
