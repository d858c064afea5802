#include "report/TextBlock.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextOption>

#include "report/Fonts.h"

namespace report {

QFont toQFont(const FontSpec& spec)
{
    QFont font(drawnFamily(spec.family));
    font.setPixelSize(spec.pixelSize);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

namespace {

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

// The run's glyphs once at each origin.
QGlyphRun repeated(const QGlyphRun& run, std::span<const QPointF> origins)
{
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QList<quint32> allGlyphs;
    QList<QPointF> allPositions;
    allGlyphs.reserve(glyphs.size() * static_cast<qsizetype>(origins.size()));
    allPositions.reserve(allGlyphs.capacity());
    for (const QPointF& origin : origins) {
        allGlyphs.append(glyphs);
        for (const QPointF& position : positions) {
            allPositions.append(origin + position);
        }
    }
    QGlyphRun copies = run;
    copies.setGlyphIndexes(allGlyphs);
    copies.setPositions(allPositions);
    return copies;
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
    m_layout.setCacheEnabled(true);
    if (m_plain.isEmpty()) {
        return;
    }
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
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

void TextBlock::drawRepeated(QPainter& painter, std::span<const QPointF> origins) const
{
    painter.setPen(m_font.color);
    for (const QGlyphRun& run : m_layout.glyphRuns()) {
        if (run.underline() || run.overline() || run.strikeOut()) {
            // A decoration spans its run's glyphs: merged, it would join the copies.
            for (const QPointF& origin : origins) {
                painter.drawGlyphRun(origin, run);
            }
        } else {
            painter.drawGlyphRun({}, repeated(run, origins));
        }
    }
}

}  // namespace report
