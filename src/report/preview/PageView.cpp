/*
 * Shows one page on a sheet of paper and scales it with the zoom and the screen's resolution.
 * scale() feeds paperRect(), on which the size hint, the painting and toWidget() all rest, so a
 * marked rectangle falls where the page's text is drawn.
 */
#include "report/preview/PageView.h"

#include <QPainter>

#include <algorithm>

#include "report/Document.h"
#include "report/PagePainter.h"
#include "report/Units.h"

namespace report {

namespace {

constexpr int kGap = 12;  // grey border around the paper, in widget pixels

}  // namespace

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void PageView::setDocument(const Document* document)
{
    m_document = document;
    // The old mark was a place in the previous document.
    m_mark = {};
    setPage(0);
    updateGeometry();
}

void PageView::setPage(int index)
{
    const int last = m_document ? m_document->pageCount() - 1 : 0;
    // An empty document makes `last` -1; raising it to 0 keeps the bounds of the clamp in order.
    m_page = std::clamp(index, 0, std::max(last, 0));
    update();
}

void PageView::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    updateGeometry();
    // Takes the new size hint at once, so that callers can convert positions right after zooming.
    adjustSize();
    update();
}

void PageView::setMark(const QRectF& mark)
{
    m_mark = mark;
    update();
}

double PageView::scale() const
{
    // At zoom 1 on a 144-dpi screen this is 1.5.
    return m_zoom * logicalDpiX() / kPixelsPerInch;
}

QRectF PageView::paperRect() const
{
    const QSizeF sheet = m_document ? m_document->sheetSize() : QSizeF(fromMm(210), fromMm(297));
    return {QPointF(kGap, kGap), sheet * scale()};
}

QRectF PageView::toWidget(const QRectF& pageRect) const
{
    const double s = scale();
    return {paperRect().topLeft() + pageRect.topLeft() * s, pageRect.size() * s};
}

QSize PageView::sizeHint() const
{
    return (paperRect().size() + QSizeF(2 * kGap, 2 * kGap)).toSize();
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF paper = paperRect();
    painter.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 80));
    painter.fillRect(paper, Qt::white);
    if (!m_document || m_document->pageCount() == 0) {
        return;
    }
    // The mark is painted after the page and is translucent, so its text shows through.
    paintPage(*m_document, m_page, painter, paper);
    if (!m_mark.isEmpty()) {
        painter.setPen(QPen(QColor(255, 140, 0), 2));
        painter.setBrush(QColor(255, 200, 0, 70));
        painter.drawRect(toWidget(m_mark).adjusted(-2, -1, 2, 1));
    }
}

}  // namespace report
