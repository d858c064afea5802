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
        : m_template(page),
          m_pages(pages),
          m_origin(fromMm(page.margins.left()), fromMm(page.margins.top())),
          m_areaHeight(fromMm(page.paperSize.height() - page.margins.top() - page.margins.bottom()))
    {
        for (const Band& band : page.bands) {
            switch (band.kind) {
                case BandKind::PageHeader:
                    m_header.emplace(band, evaluator);
                    break;
                case BandKind::PageFooter:
                    m_footer.emplace(band, evaluator);
                    break;
                case BandKind::MasterData:
                    m_data.emplace_back(band, evaluator);
                    break;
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
        const PrintPosition position{pageNumber()};
        m_y = 0.0;
        m_limit = m_areaHeight;
        if (m_header) {
            const BandInstance header = m_header->layOut(position);
            placeSlice(header, 0.0, header.height, m_origin, m_pages.back());
            m_y = header.height;
        }
        if (m_footer) {
            m_pageFooter = m_footer->layOut(position);
            m_limit -= m_pageFooter.height;
        }
        if (m_limit - m_y <= kEpsilon) {
            throw ETemplateError(
                QStringLiteral(
                    "El encabezado y el pie de página de %1 no dejan espacio para los datos")
                    .arg(m_template.name));
        }
        m_fresh = true;
    }

    void closePage()
    {
        if (m_footer) {
            placeSlice(m_pageFooter, 0.0, m_pageFooter.height, m_origin + QPointF(0.0, m_limit),
                       m_pages.back());
        }
    }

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

    const PageTemplate& m_template;
    std::vector<DocumentPage>& m_pages;
    QPointF m_origin;
    double m_areaHeight;
    std::optional<BandLayout> m_header;
    std::optional<BandLayout> m_footer;
    std::vector<BandLayout> m_data;
    BandInstance m_pageFooter;
    double m_y = 0.0;
    double m_limit = 0.0;
    bool m_fresh = true;
};

}  // namespace

void paginate(const PageTemplate& page, const Evaluator& evaluator,
              std::vector<DocumentPage>& pages)
{
    Paginator(page, evaluator, pages).run();
}

}  // namespace report
