#include "report/Paginator.h"

#include <optional>

#include "report/BandLayout.h"
#include "report/ReportError.h"
#include "report/Units.h"

namespace report {

namespace {

constexpr double kEpsilon = 1e-6;

class Paginator {
public:
    Paginator(const PageTemplate& page, const Evaluator& evaluator,
              std::vector<DocumentPage>& pages)
        : m_pages(pages),
          m_origin(fromMm(page.margins.left()), fromMm(page.margins.top())),
          m_frame(page, evaluator)
    {
        for (const Band& band : page.bands) {
            if (band.kind == BandKind::MasterData) {
                m_data.emplace_back(band, evaluator);
            }
        }
    }

    void run()
    {
        openPage();
        for (const BandLayout& band : m_data) {
            const int rows = band.dataSet()->visibleRowCount();
            for (int row = 0; row < rows; ++row) {
                placeRow(band, row);
            }
        }
        closePage();
    }

private:
    int pageNumber() const { return static_cast<int>(m_pages.size()); }

    // The footer's height bounds the data from the start, but its items go
    // last, so that a page's items run top to bottom.
    void openPage()
    {
        if (!m_pages.empty()) {
            closePage();
        }
        m_pages.emplace_back();
        m_framing = m_frame.layOut(pageNumber());
        m_frame.placeHeader(m_framing, m_pages.back());
        m_y = m_framing.body.top() - m_origin.y();
        m_limit = m_framing.body.bottom() - m_origin.y();
        m_fresh = true;
    }

    void closePage() { m_frame.placeFooter(m_framing, m_pages.back()); }

    void place(const BandInstance& instance, double from, double to)
    {
        placeSlice(instance, from, to, m_origin + QPointF(0.0, m_y), m_pages.back());
        m_y += to - from;
        m_fresh = false;
    }

    void placeRow(const BandLayout& band, int row)
    {
        PrintPosition position{pageNumber(), band.dataSet(), row, row + 1};
        BandInstance instance = band.layOut(position);
        const bool maySplit = band.band().allowSplit;
        for (double from = 0.0;;) {
            const double room = m_limit - m_y;
            if (instance.height - from <= room + kEpsilon) {
                place(instance, from, instance.height);
                return;
            }
            // A band too tall for a whole sheet is split even when it should
            // not be: clipping it would lose what does not fit.
            double cut = maySplit || m_fresh ? splitPoint(instance, from, from + room) : from;
            if (cut <= from + kEpsilon && !m_fresh) {
                openPage();
                if (from == 0.0) {
                    // Nothing printed yet: lay out again for [PAGE#] of the new sheet.
                    position.page = pageNumber();
                    instance = band.layOut(position);
                }
                continue;
            }
            if (cut <= from + kEpsilon) {
                // A line or picture taller than a whole sheet: cut it at the sheet's end.
                cut = from + room;
            }
            place(instance, from, cut);
            from = cut;
            openPage();
        }
    }

    std::vector<DocumentPage>& m_pages;
    QPointF m_origin;
    SheetFrame m_frame;
    std::vector<BandLayout> m_data;
    SheetFrame::Framing m_framing;
    double m_y = 0.0;
    double m_limit = 0.0;
    bool m_fresh = true;
};

}  // namespace

SheetFrame::SheetFrame(const PageTemplate& page, const Evaluator& evaluator)
    : m_name(page.name),
      m_origin(fromMm(page.margins.left()), fromMm(page.margins.top())),
      m_area(fromMm(page.paperSize.width() - page.margins.left() - page.margins.right()),
             fromMm(page.paperSize.height() - page.margins.top() - page.margins.bottom()))
{
    for (const Band& band : page.bands) {
        if (band.kind == BandKind::PageHeader) {
            m_header.emplace(band, evaluator);
        } else if (band.kind == BandKind::PageFooter) {
            m_footer.emplace(band, evaluator);
        }
    }
}

SheetFrame::Framing SheetFrame::layOut(int pageNumber) const
{
    const PrintPosition position{pageNumber};
    Framing framing;
    if (m_header) {
        framing.header = m_header->layOut(position);
    }
    if (m_footer) {
        framing.footer = m_footer->layOut(position);
    }
    const double height = m_area.height() - framing.header.height - framing.footer.height;
    if (height <= kEpsilon) {
        throw ETemplateError(
            QStringLiteral("El encabezado y el pie de página de %1 no dejan espacio para los datos")
                .arg(m_name));
    }
    framing.body =
        QRectF(m_origin + QPointF(0.0, framing.header.height), QSizeF(m_area.width(), height));
    return framing;
}

QRectF SheetFrame::bodyArea(int pageNumber) const
{
    return layOut(pageNumber).body;
}

void SheetFrame::placeHeader(const Framing& framing, DocumentPage& sheet) const
{
    placeSlice(framing.header, 0.0, framing.header.height, m_origin, sheet);
}

void SheetFrame::placeFooter(const Framing& framing, DocumentPage& sheet) const
{
    placeSlice(framing.footer, 0.0, framing.footer.height, framing.body.bottomLeft(), sheet);
}

void SheetFrame::frame(int pageNumber, DocumentPage& sheet,
                       const std::function<void(const QRectF& body, DocumentPage&)>& body) const
{
    const Framing framing = layOut(pageNumber);
    placeHeader(framing, sheet);
    body(framing.body, sheet);
    placeFooter(framing, sheet);
}

void paginate(const PageTemplate& page, const Evaluator& evaluator,
              std::vector<DocumentPage>& pages)
{
    Paginator(page, evaluator, pages).run();
}

}  // namespace report
