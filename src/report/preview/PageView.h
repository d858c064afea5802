#pragma once

#include <QRectF>
#include <QWidget>

namespace report {

class Document;

// One page of a document drawn on white paper at a zoom (1 = the page's
// real size on this screen), with an optional marked rectangle (a search
// hit). The document is not owned and must outlive the view or be reset.
class PageView : public QWidget {
    Q_OBJECT

public:
    explicit PageView(QWidget* parent = nullptr);

    void setDocument(const Document* document);
    // Pages from 0; an index outside the document shows the nearest page.
    void setPage(int index);
    int page() const { return m_page; }
    // Clamped to 0.1 .. 8.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // In page pixels; an empty rectangle marks nothing.
    void setMark(const QRectF& mark);
    // Where a rectangle of the page lies in this widget.
    QRectF toWidget(const QRectF& pageRect) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale() const;  // widget pixels per page pixel
    QRectF paperRect() const;

    const Document* m_document = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
    QRectF m_mark;
};

}  // namespace report
