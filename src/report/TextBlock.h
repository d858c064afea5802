#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <span>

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
    // Draws the lines at each of `origins` as draw() would, but with one
    // glyph run for all copies of each run of the layout: a PDF page of a
    // thousand copies of one short text then holds a few text objects
    // instead of a thousand.
    void drawRepeated(QPainter& painter, std::span<const QPointF> origins) const;

private:
    RichText m_text;
    QString m_plain;
    FontSpec m_font;
    Qt::Alignment m_alignment;
    double m_width;
    bool m_wordWrap;
    double m_height = 0.0;
    QTextLayout m_layout;
};

}  // namespace report
