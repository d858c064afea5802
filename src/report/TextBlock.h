#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <optional>
#include <vector>

#include "report/Markup.h"
#include "report/Template.h"

class QPainter;

namespace report {

// The font a FontSpec names, sized in pixels and without hinting, so that
// the metrics the layout measures do not depend on the device it paints on.
QFont toQFont(const FontSpec& spec);

// A rich text broken into lines for a given width, in page pixels. The
// layout measures with it and the painter draws the same lines, so what was
// measured is what prints. Immutable once built.
class TextBlock {
public:
    // `width` is where lines wrap (at word boundaries, inside a word only when
    // it is longer than a line); without `wordWrap` only line breaks do.
    TextBlock(RichText text, const FontSpec& font, Qt::Alignment alignment, double width,
              bool wordWrap);
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    const RichText& text() const { return m_text; }
    const QString& plainText() const { return m_plain; }
    const FontSpec& font() const { return m_font; }
    Qt::Alignment alignment() const { return m_alignment; }
    double width() const { return m_width; }
    bool wordWrap() const { return m_wordWrap; }

    // Height of all lines together; 0 for an empty text.
    double height() const { return m_height; }
    // What the lines cover, relative to the block's top left corner; wider
    // than width() when a line cannot wrap.
    QRectF boundingRect() const { return m_layout.boundingRect(); }
    int lineCount() const;
    // Where line `index` is drawn, relative to the block's top left corner
    // (horizontal alignment applied).
    QRectF lineRect(int index) const;
    // The characters of line `index`, without its line break.
    QString lineText(int index) const;
    // The lowest line bottom at or above `y` (0 when even the first line
    // reaches below `y`; height() when `y` is past the last line): where a
    // cut at `y` may move up to without cutting a line.
    double lineBoundaryAtOrAbove(double y) const;

    // Draws the lines with the block's top left corner at `origin`.
    void draw(QPainter& painter, const QPointF& origin) const;
    // The glyphs that draw() draws, relative to the block's top left
    // corner; worked out when first asked for and kept, as a block painted
    // once never needs them.
    const QList<QGlyphRun>& glyphRuns() const;

private:
    RichText m_text;
    QString m_plain;
    FontSpec m_font;
    Qt::Alignment m_alignment;
    double m_width;
    bool m_wordWrap;
    double m_height = 0.0;
    QTextLayout m_layout;
    mutable std::optional<QList<QGlyphRun>> m_glyphRuns;
};

// Texts of one colour drawn together, with one glyph run per font for all
// of them: a PDF page of a thousand short texts then holds a few text
// objects instead of a thousand. Their order among themselves is lost,
// which the eye cannot tell where they share a colour. Underlined,
// overlined and struck-out runs are drawn each on its own, so that their
// lines do not join.
class TextBatch {
public:
    explicit TextBatch(const QColor& color) : m_color(color) {}

    // Adds the block's lines with its top left corner at `origin`.
    void add(const TextBlock& block, const QPointF& origin);
    void draw(QPainter& painter) const;

private:
    struct Merged {
        QGlyphRun run;  // its font and flags; the glyphs are these:
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    struct Decorated {
        QPointF origin;
        QGlyphRun run;
    };

    QColor m_color;
    std::vector<Merged> m_merged;  // a handful: one per font
    std::vector<Decorated> m_decorated;
};

}  // namespace report
