#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

#include "report/TextBlock.h"

namespace report {

// What the layout placed on a sheet. Coordinates are page pixels (1/96 in)
// from the sheet's top left corner, margins included.

// A memo, or the part of it that fell on this page when its band was split.
struct TextItem {
    QString objectName;
    int line = 0;        // line number within the data band (from 1); 0 elsewhere
    QRectF box;          // the whole memo as laid out, possibly reaching beyond this page
    QRectF clip;         // the part of `box` printed on this page
    QPointF textOrigin;  // top left corner of the text block
    std::shared_ptr<const TextBlock> text;
    QColor fill;  // invalid: transparent
};

struct ImageItem {
    QString objectName;
    QRectF target;  // where the whole picture is drawn
    QRectF clip;
    QImage image;
};

using PageItem = std::variant<TextItem, ImageItem>;

struct DocumentPage {
    std::vector<PageItem> items;  // in painting order
};

// A text line as a reader sees it on a page.
struct PageTextLine {
    QRectF rect;  // page pixels
    QString text;
};

// Where a document's pages come from: kept as laid out, or laid out again
// each time one is asked for from what its pagination kept, so that a long
// report does not hold every line's layout. A source never changes.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // `index` in 0..pageCount()-1.
    virtual DocumentPage page(int index) const = 0;
};

// A prepared report, painted on demand for screen, PDF and printer. Copies
// share its pages' source, which never changes.
class Document {
public:
    Document() = default;
    // `paperSize` and `margins` in millimetres, as in the template.
    Document(QString title, QSizeF paperSize, QMarginsF margins, std::vector<DocumentPage> pages);
    Document(QString title, QSizeF paperSize, QMarginsF margins,
             std::shared_ptr<const PageSource> pages);

    const QString& title() const { return m_title; }
    int pageCount() const { return m_pages ? m_pages->pageCount() : 0; }
    // Raises rtl::EListError outside 0..pageCount()-1.
    DocumentPage page(int index) const;
    // Paper size, orientation (landscape when wider than high) and margins.
    QPageLayout pageLayout() const;
    QSizeF paperSizeMm() const { return m_paperSize; }
    QMarginsF marginsMm() const { return m_margins; }
    // The sheet in page pixels.
    QSizeF sheetSize() const;

    // Lines of text whose middle falls inside the printed part of their
    // memo, memo by memo in painting order.
    QList<PageTextLine> textLines(int index) const;

private:
    QString m_title;
    QSizeF m_paperSize;
    QMarginsF m_margins;
    std::shared_ptr<const PageSource> m_pages;
};

}  // namespace report
