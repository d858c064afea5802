#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace report {

// A report template is plain data: the engine reads it, never changes it,
// and a caller may build one in code or keep it anywhere. Positions and
// sizes of bands and objects are in centimetres from the band's top left
// corner; paper and margins in millimetres; font sizes in pixels of a
// 96-dpi page.

struct FontSpec {
    // Drawn as drawnFamily (Fonts.h) gives it, then resolved by the system's
    // font matching, so a family that is not installed falls back to a
    // similar one.
    QString family = QStringLiteral("DejaVu Sans");
    int pixelSize = 13;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

// Fills the object when the condition holds for the printed line. The
// condition is an integer expression over <LINE> (the line's number within
// its band, from 1) and <PAGE> (the page number): numbers, + - * DIV MOD,
// parentheses, = <> < <= > >=, AND OR NOT; e.g. "(<LINE> MOD 2)<>0".
struct Highlight {
    QString condition;  // empty: never
    QColor fill;
};

// A text object. `text` is literal text with expressions in square brackets:
//   [DataSet."FIELD"]  a field of a report dataset: the printed row inside a
//                      data band over that dataset, else its current row
//   [name]             a report variable, valued by the report's value event
//   [PAGE#] [LINE#]    page number, line number within the band (from 1)
//   [DATE] [TIME]      moment of printing, in the user's short date and
//                      long time formats
// The values an expression yields are printed as they are: brackets in them
// are never evaluated again.
struct MemoObject {
    QString name;
    QRectF bounds;  // cm
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    // Interprets <b> <i> <u> <br> in the printed text (see Markup.h).
    bool allowHtml = false;
    // Grows downwards to hold its whole text; never shrinks below bounds.
    bool growToFit = false;
    // Moves down when an object above it grows into it.
    bool shiftWhenOverlapped = false;
    QColor fill;  // invalid: transparent
    Highlight highlight;
};

// A picture read from a blob field (any image format Qt reads), drawn
// scaled to fit its bounds.
struct PictureObject {
    QString name;
    QRectF bounds;  // cm
    QString dataSetName;
    QString fieldName;
    bool centered = true;
    bool keepAspectRatio = true;
    bool shiftWhenOverlapped = false;
};

using BandObject = std::variant<MemoObject, PictureObject>;

enum class BandKind : std::uint8_t {
    PageHeader,  // top of every page
    MasterData,  // once per row of its dataset
    PageFooter,  // bottom of every page
};

struct Band {
    QString name;
    BandKind kind = BandKind::MasterData;
    double height = 0.0;  // cm
    // Grows to hold its grown objects.
    bool stretch = false;
    // A band that does not fit the rest of a page is cut between text lines
    // and continues on the next page, instead of moving there whole.
    bool allowSplit = false;
    QString dataSetName;  // MasterData only
    std::vector<BandObject> objects;
};

// One page of the template: its data bands print one after the other, in
// order, under the page header and over the page footer of every sheet.
struct PageTemplate {
    QString name;
    QSizeF paperSize{210.0, 297.0};             // mm, width and height as printed
    QMarginsF margins{10.0, 10.0, 10.0, 10.0};  // mm
    std::vector<Band> bands;
};

// A variable that expressions may name; its value comes from the report's
// value event each time it is printed.
struct ReportVariable {
    QString category;
    QString name;
};

struct ReportTemplate {
    QString name;
    QString title;  // the document's title (preview caption, PDF title, print job)
    QList<ReportVariable> variables;
    std::vector<PageTemplate> pages;
};

}  // namespace report
