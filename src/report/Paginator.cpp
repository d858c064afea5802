#include "report/Paginator.h"

#include <iterator>
#include <optional>

#include "report/BandLayout.h"
#include "report/ReportError.h"
#include "report/Units.h"

namespace report {

namespace {

constexpr double kEpsilon = 1e-6;

// A data band and what it prints on each of its dataset's rows.
struct DataBand {
    DataBand(const Band& band, const Evaluator& evaluator) : layout(band, evaluator)
    {
        rows = layout.dataSet()->visibleRowCount();
        values.reserve(layout.valueCount() * static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            std::vector<PrintedValue> read =
                layout.readValues(PrintPosition{1, layout.dataSet(), row, row + 1});
            std::move(read.begin(), read.end(), std::back_inserter(values));
        }
    }

    const PrintedValue* valuesOf(int row) const
    {
        return values.data() + layout.valueCount() * static_cast<std::size_t>(row);
    }

    BandLayout layout;
    int rows = 0;
    std::vector<PrintedValue> values;  // layout.valueCount() per row, row after row
};

// Where a sheet's body begins: at a row of a data band, past the part of
// its printing that earlier sheets took, which was laid out for the sheet
// the row began on (its [PAGE#]).
struct SheetStart {
    std::size_t band = 0;
    int row = 0;
    double from = 0.0;
    int laidOutFor = 0;
};

// The sheets of one page template.
class TemplateSheets {
public:
    TemplateSheets(const PageTemplate& page, const Evaluator& evaluator, int firstPageNumber)
        : m_origin(fromMm(page.margins.left()), fromMm(page.margins.top())),
          m_frame(page, evaluator),
          m_firstPageNumber(firstPageNumber)
    {
        for (const Band& band : page.bands) {
            if (band.kind == BandKind::MasterData) {
                m_data.emplace_back(band, evaluator);
            }
        }
        // Sheet after sheet, each laid out and dropped, to know where the
        // next one begins.
        std::optional<SheetStart> start = SheetStart{0, 0, 0.0, firstPageNumber};
        while (start) {
            m_starts.push_back(*start);
            DocumentPage scratch;
            start = layOutSheet(sheetCount() - 1, *start, scratch);
        }
    }

    int sheetCount() const { return static_cast<int>(m_starts.size()); }

    DocumentPage sheet(int index) const
    {
        DocumentPage sheet;
        layOutSheet(index, m_starts[static_cast<std::size_t>(index)], sheet);
        return sheet;
    }

private:
    // Lays out sheet `index` from `start`; answers where the next sheet
    // begins, or nothing after the last row. The footer's height bounds the
    // data from the start, but its items go last, so that a sheet's items
    // run top to bottom.
    std::optional<SheetStart> layOutSheet(int index, SheetStart start, DocumentPage& sheet) const
    {
        const int pageNumber = m_firstPageNumber + index;
        const SheetFrame::Framing framing = m_frame.layOut(pageNumber);
        m_frame.placeHeader(framing, sheet);
        Body body{sheet, framing.body.top() - m_origin.y(), framing.body.bottom() - m_origin.y()};
        std::optional<SheetStart> next;
        for (std::size_t band = start.band; band < m_data.size() && !next; ++band) {
            const int first = band == start.band ? start.row : 0;
            for (int row = first; row < m_data[band].rows && !next; ++row) {
                const bool continued = band == start.band && row == start.row && start.from > 0.0;
                next = placeRow(body, pageNumber,
                                continued ? start : SheetStart{band, row, 0.0, pageNumber});
            }
        }
        m_frame.placeFooter(framing, sheet);
        return next;
    }

    struct Body {
        DocumentPage& sheet;
        double y;
        double limit;
        bool fresh = true;
    };

    void place(Body& body, const BandInstance& instance, double from, double to) const
    {
        placeSlice(instance, from, to, m_origin + QPointF(0.0, body.y), body.sheet);
        body.y += to - from;
        body.fresh = false;
    }

    // Places what fits of the row from `at`; answers where the next sheet
    // begins when the row does not end on this one.
    std::optional<SheetStart> placeRow(Body& body, int pageNumber, const SheetStart& at) const
    {
        const DataBand& data = m_data[at.band];
        const PrintPosition position{at.laidOutFor, data.layout.dataSet(), at.row, at.row + 1};
        const BandInstance instance = data.layout.layOut(position, data.valuesOf(at.row));
        const double room = body.limit - body.y;
        if (instance.height - at.from <= room + kEpsilon) {
            place(body, instance, at.from, instance.height);
            return std::nullopt;
        }
        // A band too tall for a whole sheet is split even when it should
        // not be: clipping it would lose what does not fit.
        const bool maySplit = data.layout.band().allowSplit || body.fresh;
        double cut = maySplit ? splitPoint(instance, at.from, at.from + room) : at.from;
        if (cut <= at.from + kEpsilon && !body.fresh) {
            // Nothing printed yet: laid out again for [PAGE#] of the next sheet.
            return SheetStart{at.band, at.row, at.from,
                              at.from == 0.0 ? pageNumber + 1 : at.laidOutFor};
        }
        if (cut <= at.from + kEpsilon) {
            // A line or picture taller than a whole sheet: cut it at the sheet's end.
            cut = at.from + room;
        }
        place(body, instance, at.from, cut);
        return SheetStart{at.band, at.row, cut, at.laidOutFor};
    }

    QPointF m_origin;
    SheetFrame m_frame;
    int m_firstPageNumber;
    std::vector<DataBand> m_data;
    std::vector<SheetStart> m_starts;
};

// The templates' sheets one after the other.
class PaginatedSheets final : public PageSource {
public:
    PaginatedSheets(std::vector<PageTemplate> pages, Evaluator evaluator)
        : m_pages(std::move(pages)), m_evaluator(std::move(evaluator))
    {
        int count = 0;
        for (const PageTemplate& page : m_pages) {
            m_templates.emplace_back(page, m_evaluator, count + 1);
            count += m_templates.back().sheetCount();
        }
        m_count = count;
    }
    PaginatedSheets(const PaginatedSheets&) = delete;
    PaginatedSheets& operator=(const PaginatedSheets&) = delete;

    int pageCount() const override { return m_count; }

    DocumentPage page(int index) const override
    {
        for (const TemplateSheets& sheets : m_templates) {
            if (index < sheets.sheetCount()) {
                return sheets.sheet(index);
            }
            index -= sheets.sheetCount();
        }
        return {};
    }

private:
    // What the layouts point into: kept here, unchanged, for as long as the
    // sheets may be asked for.
    const std::vector<PageTemplate> m_pages;
    const Evaluator m_evaluator;
    std::vector<TemplateSheets> m_templates;
    int m_count = 0;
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
    const PrintPosition anySheet{1};
    if (m_header) {
        m_headerValues = m_header->readValues(anySheet);
    }
    if (m_footer) {
        m_footerValues = m_footer->readValues(anySheet);
    }
}

SheetFrame::Framing SheetFrame::layOut(int pageNumber) const
{
    const PrintPosition position{pageNumber};
    Framing framing;
    if (m_header) {
        framing.header = m_header->layOut(position, m_headerValues.data());
    }
    if (m_footer) {
        framing.footer = m_footer->layOut(position, m_footerValues.data());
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

std::shared_ptr<const PageSource> paginate(std::vector<PageTemplate> pages, Evaluator evaluator)
{
    return std::make_shared<const PaginatedSheets>(std::move(pages), std::move(evaluator));
}

}  // namespace report
