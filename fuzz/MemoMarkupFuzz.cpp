// A report memo's text: its bold, italic and underline markup, and its
// split into literal text and expressions.

#include "FuzzSupport.h"
#include "report/Markup.h"
#include "report/MemoText.h"
#include "report/ReportError.h"

namespace {

// Runs are not empty, neighbours differ in style, and line breaks are all
// QChar::LineSeparator.
void checkRuns(const report::RichText& rich, const QString& source)
{
    for (qsizetype i = 0; i < rich.runs.size(); ++i) {
        const report::StyledRun& run = rich.runs[i];
        fuzz::check(!run.text.isEmpty(), "empty run", source);
        fuzz::check(!run.text.contains(u'\n') && !run.text.contains(u'\r'),
                    "a line break other than the line separator", source);
        if (i > 0)
            fuzz::check(rich.runs[i - 1].styles != run.styles, "neighbours share a style", source);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::utf8(data, size);

    const report::RichText plain = report::plainRichText(text);
    checkRuns(plain, text);
    fuzz::check(plain.runs.size() <= 1, "plain text has styles", text);

    const report::RichText marked = report::parseMarkup(text);
    checkRuns(marked, text);
    // Tags only ever remove text or turn it into a line break.
    fuzz::check(marked.plainText().size() <= text.size(), "markup added text", text);

    try {
        report::parseMemoText(text, QStringLiteral("Memo1"));
    } catch (const report::ETemplateError&) {
    }
    return 0;
}
