/*
 * Lays text out into lines once and draws it, block by block or gathered into batches. The
 * TextBlock constructor does the whole layout, and the line queries, drawing and glyph runs read
 * from it, with coordinates relative to the block's top left corner. TextBatch collects the glyph
 * runs of many blocks and joins those of equal font and flags, so that a page needs fewer drawing
 * calls.
 */
#include "report/TextBlock.h"

#include <QPainter>
#include <QTextCharFormat>
#include <QTextOption>

#include <algorithm>

#include "report/Fonts.h"

namespace report {

QFont toQFont(const FontSpec& spec)
{
    QFont font(drawnFamily(spec.family));
    font.setPixelSize(spec.pixelSize);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    // Hinting fits glyphs to the pixel grid of one size; without it their shapes and advances
    // scale evenly to other resolutions.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

// Offsets count through the joined run texts, so they match the layout only while plainText()
// joins the runs unchanged and in order. A plain "ab" followed by a bold "cd" gives one range,
// start 2 and length 2.
QList<QTextLayout::FormatRange> formatRanges(const RichText& text)
{
    QList<QTextLayout::FormatRange> ranges;
    int start = 0;
    for (const StyledRun& run : text.runs) {
        const int length = static_cast<int>(run.text.size());
        if (run.styles) {
            QTextCharFormat format;
            if (run.styles.testFlag(TextStyle::Bold)) {
                format.setFontWeight(QFont::Bold);
            }
            if (run.styles.testFlag(TextStyle::Italic)) {
                format.setFontItalic(true);
            }
            if (run.styles.testFlag(TextStyle::Underline)) {
                format.setFontUnderline(true);
            }
            ranges.append({start, length, format});
        }
        start += length;
    }
    return ranges;
}

bool decorated(const QGlyphRun& run)
{
    return run.underline() || run.overline() || run.strikeOut();
}

}  // namespace

TextBlock::TextBlock(RichText text, const FontSpec& font, Qt::Alignment alignment, double width,
                     bool wordWrap)
    : m_text(std::move(text)),
      m_plain(m_text.plainText()),
      m_font(font),
      m_alignment(alignment),
      m_width(width),
      m_wordWrap(wordWrap),
      m_layout(m_plain, toQFont(font))
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout.setTextOption(option);
    m_layout.setFormats(formatRanges(m_text));
    // Without the cache, endLayout() drops most of the shaping, which drawing and glyphRuns()
    // would have to redo.
    m_layout.setCacheEnabled(true);
    // Empty text gets no line at all, so lineCount() is 0 and the height stays as it was
    // initialised.
    if (m_plain.isEmpty()) {
        return;
    }
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        // The leading has to be switched on before the height is read, as it is part of the
        // distance to the next line.
        line.setLeadingIncluded(true);
        line.setLineWidth(std::max(width, 0.0));
        line.setPosition(QPointF(0.0, m_height));
        m_height += line.height();
    }
    m_layout.endLayout();
}

int TextBlock::lineCount() const
{
    return m_layout.lineCount();
}

QRectF TextBlock::lineRect(int index) const
{
    return m_layout.lineAt(index).naturalTextRect();
}

QString TextBlock::lineText(int index) const
{
    const QTextLine line = m_layout.lineAt(index);
    QString text = m_plain.mid(line.textStart(), line.textLength());
    // A forced break belongs to the line it ends, but is not part of its visible text.
    if (text.endsWith(QChar::LineSeparator)) {
        text.chop(1);
    }
    return text;
}

double TextBlock::lineBoundaryAtOrAbove(double y) const
{
    double boundary = 0.0;
    for (int i = 0; i < m_layout.lineCount(); ++i) {
        const QTextLine line = m_layout.lineAt(i);
        const double bottom = line.y() + line.height();
        if (bottom > y + 1e-6) {
            break;
        }
        boundary = bottom;
    }
    return boundary;
}

void TextBlock::draw(QPainter& painter, const QPointF& origin) const
{
    painter.setPen(m_font.color);
    m_layout.draw(&painter, origin);
}

const QList<QGlyphRun>& TextBlock::glyphRuns() const
{
    // Computed on first use and kept, which holds because the layout does not change after
    // construction.
    if (!m_glyphRuns) {
        m_glyphRuns = m_layout.glyphRuns();
    }
    return *m_glyphRuns;
}

void TextBatch::add(const TextBlock& block, const QPointF& origin)
{
    for (const QGlyphRun& run : block.glyphRuns()) {
        // Underlines and the like are drawn along a whole run, so joining runs from different
        // places would draw them across the gaps.
        if (decorated(run)) {
            m_decorated.push_back({origin, run});
            continue;
        }
        auto merged = std::find_if(m_merged.begin(), m_merged.end(), [&](const Merged& other) {
            return other.run.rawFont() == run.rawFont() && other.run.flags() == run.flags();
        });
        if (merged == m_merged.end()) {
            merged = m_merged.insert(m_merged.end(), {run, {}, {}});
        }
        merged->glyphs.append(run.glyphIndexes());
        for (const QPointF& position : run.positions()) {
            // Joined runs come from blocks with different origins, so positions are made absolute:
            // origin (10, 20) and glyph (3, 12) give (13, 32). draw() therefore paints them at a
            // zero origin, while decorated runs keep their own.
            merged->positions.append(origin + position);
        }
    }
}

void TextBatch::draw(QPainter& painter) const
{
    // One colour serves the whole batch; the font colours of the blocks play no part here.
    painter.setPen(m_color);
    for (const Merged& merged : m_merged) {
        // The copy supplies the font and flags of the first run gathered; its glyphs and positions
        // are replaced by the joined ones.
        QGlyphRun run = merged.run;
        run.setGlyphIndexes(merged.glyphs);
        run.setPositions(merged.positions);
        painter.drawGlyphRun({}, run);
    }
    for (const Decorated& decorated : m_decorated) {
        painter.drawGlyphRun(decorated.origin, decorated.run);
    }
}

}  // namespace report
