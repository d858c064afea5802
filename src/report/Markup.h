#pragma once

#include <QFlags>
#include <QList>
#include <QString>

#include <cstdint>

namespace report {

enum class TextStyle : std::uint8_t { Bold = 0x1, Italic = 0x2, Underline = 0x4 };
Q_DECLARE_FLAGS(TextStyles, TextStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TextStyles)

struct StyledRun {
    QString text;
    TextStyles styles;
    friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

// A text with bold, italic and underlined stretches. Line breaks are
// QChar::LineSeparator, whatever the source used.
struct RichText {
    // Non-empty runs; neighbours differ in style.
    QList<StyledRun> runs;

    QString plainText() const;
    friend bool operator==(const RichText&, const RichText&) = default;
};

// The text as it is, with CR LF, CR and LF made line breaks.
RichText plainRichText(const QString& text);

// Interprets the few tags a report memo knows, case-insensitively: <b> </b>,
// <i> </i>, <u> </u> and the line break <br> (also <br/>). A closing tag
// pairs with the nearest opening tag of its kind before it that is still
// unpaired; pairs may overlap. Every other tag, entity or stray "<", and
// every tag left unpaired, is printed as the text it is: nothing in the text
// is fetched, run or hidden.
RichText parseMarkup(const QString& text);

}  // namespace report
