// The host's free parameter text, as the load splits it.

#include "FuzzSupport.h"
#include "module/DIzArudo/FreeParameters.h"
#include "rtl/Trim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::utf8(data, size);

    const QString trimmed = rtl::Trim(text);
    // The empty case comes first because front() and back() need at least one character. Blank
    // here means any code up to 0x20, so tabs and line feeds count too.
    fuzz::check(
        trimmed.isEmpty() || (trimmed.front().unicode() > 0x20 && trimmed.back().unicode() > 0x20),
        "trimmed text begins or ends with a blank", trimmed);
    fuzz::check(text.contains(trimmed), "trimmed text is not part of the text", trimmed);

    const DIzArudo::FreeParameters split = DIzArudo::SplitFreeParameters(text);
    const auto beginsWithAnd = [](const QString& entry) {
        // Ignores case and looks at the prefix alone, so "and x" and "ANDES=1" both count.
        return entry.toUpper().startsWith(QStringLiteral("AND"));
    };
    fuzz::check(split.condition.isEmpty() || beginsWithAnd(split.condition),
                "condition does not begin with AND", split.condition);
    for (const QString& entry : split.entries) {
        fuzz::check(!beginsWithAnd(entry), "an AND entry stayed in the list", entry);
        // Trimming an already trimmed entry must change nothing.
        fuzz::check(rtl::Trim(entry) == entry, "entry is not trimmed", entry);
    }
    return 0;
}
