/*
 * Gives access to the pages of a laid-out report, whichever way they are produced. Both
 * constructors end in one shared PageSource: a vector of pages is wrapped in KeptPages, while
 * another source is taken as it is. textLines() goes through page(), so both get the same index
 * check before the source is asked.
 */
#include "report/Document.h"

#include <QPageSize>

#include "report/Units.h"
#include "rtl/Exception.h"

namespace report {

namespace {

class KeptPages final : public PageSource {
public:
    // Takes over the vector, and page() hands out copies, so a caller can alter what it got
    // without touching the kept page.
    explicit KeptPages(std::vector<DocumentPage> pages) : m_pages(std::move(pages)) {}
    int pageCount() const override { return static_cast<int>(m_pages.size()); }
    DocumentPage page(int index) const override { return m_pages[static_cast<std::size_t>(index)]; }

private:
    std::vector<DocumentPage> m_pages;
};

}  // namespace

Document::Document(QString title, QSizeF paperSize, QMarginsF margins,
                   std::vector<DocumentPage> pages)
    : Document(std::move(title), paperSize, margins,
               std::make_shared<const KeptPages>(std::move(pages)))
{
}

Document::Document(QString title, QSizeF paperSize, QMarginsF margins,
                   std::shared_ptr<const PageSource> pages)
    : m_title(std::move(title)),
      m_paperSize(paperSize),
      m_margins(margins),
      m_pages(std::move(pages))
{
}

DocumentPage Document::page(int index) const
{
    // A default-made document has no source and counts 0 pages, so this check rejects any index
    // before m_pages is dereferenced.
    if (index < 0 || index >= pageCount()) {
        throw rtl::EListError(QStringLiteral("Índice de página fuera de rango (%1)").arg(index));
    }
    return m_pages->page(index);
}

QPageLayout Document::pageLayout() const
{
    // QPageLayout wants the upright size plus an orientation and turns the sheet itself. Paper of
    // 279.4 x 215.9 mm is therefore passed as 215.9 x 279.4 with Landscape; passing it unturned
    // would swap the sides twice.
    const bool landscape = m_paperSize.width() > m_paperSize.height();
    const QSizeF portrait = landscape ? m_paperSize.transposed() : m_paperSize;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, m_margins,
                       QPageLayout::Millimeter);
}

QSizeF Document::sheetSize() const
{
    return {fromMm(m_paperSize.width()), fromMm(m_paperSize.height())};
}

QList<PageTextLine> Document::textLines(int index) const
{
    QList<PageTextLine> lines;
    const DocumentPage sheet = page(index);
    for (const PageItem& item : sheet.items) {
        const auto* text = std::get_if<TextItem>(&item);
        if (!text) {
            continue;
        }
        for (int i = 0; i < text->text->lineCount(); ++i) {
            const QRectF rect = text->text->lineRect(i).translated(text->textOrigin);
            const double middle = rect.center().y();
            // The bottom edge is excluded: where a split memo's next part starts at that same
            // height, a line centred on the cut is reported once, with the later part.
            if (middle >= text->clip.top() && middle < text->clip.bottom()) {
                lines.append({rect, text->text->lineText(i)});
            }
        }
    }
    return lines;
}

}  // namespace report
