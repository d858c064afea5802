/*
 * Turns a company's vacation rows for a range of days into a printable calendar, in two
 * independent steps. The reading step opens two datasets on the provider server and folds their
 * flat rows into nested groups, sections and people, held in report::CalendarData. The document
 * step takes that tree, cuts it into sheets that fit between header and footer, and places them in
 * a report. The number of sheets must be known before the pages are prepared, because the footer
 * prints it.
 */
#include "module/UNmPvaca/VacationCalendar.h"

#include <QStringList>

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "module/UGnLibre/EncabezadoEmpresa.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "report/CalendarItems.h"
#include "report/Report.h"

using UGnLibre::cabeceraEmpresa;
using UGnLibre::pieDePaginaSuite;
using UGnLibre::variablesEncabezado;

using namespace Qt::StringLiterals;

namespace UNmPvaca {

namespace {

constexpr QSizeF kPaper{279.4, 215.9};  // mm, letter turned
constexpr double kMargin = 10.0;        // mm
const QString kTitle = u"Calendario de vacaciones"_s;
// The same name declares the report variable, stands in the footer text and is matched in
// onGetValue; the total prints only while all three agree.
const QString kPageCount = u"gInTotalPaginas"_s;

QString dayText(QDate day)
{
    return day.toString(u"dd/MM/yyyy"_s);
}

// A provider's rows for the company and range; closed with the dataset.
void openForRange(OMorvatOPR::LvClientDataSet& dataSet, const QString& provider,
                  std::int16_t company, const CalendarRange& range)
{
    // Provider and parameters are set before open, the call that fetches the rows with them.
    dataSet.setProviderName(provider);
    dataSet.params().createParam(db::FieldType::SmallInt, u"PSM_COD_EMPR"_s).setAsSmallInt(company);
    dataSet.params()
        .createParam(db::FieldType::DateTime, u"PDT_FEC_DESD"_s)
        .setAsDateTime(rtl::fromQDate(range.from));
    dataSet.params()
        .createParam(db::FieldType::DateTime, u"PDT_FEC_HAST"_s)
        .setAsDateTime(rtl::fromQDate(range.to));
    dataSet.open();
}

// Reads the rows by position, without moving the cursor.
class Rows {
public:
    explicit Rows(const db::DataSet& dataSet) : m_dataSet(dataSet) {}

    int count() const { return m_dataSet.visibleRowCount(); }
    rtl::Variant value(const QString& field, int row) const
    {
        return m_dataSet.fieldByName(field)->valueAt(row);
    }
    // Null and blank values both come back empty, so callers need only test isEmpty.
    QString text(const QString& field, int row) const
    {
        const rtl::Variant text = value(field, row);
        return text.isNull() ? QString() : text.toString().trimmed();
    }
    QDate date(const QString& field, int row) const
    {
        return rtl::toQDate(value(field, row).toDouble());
    }

private:
    // Held by reference: the dataset must outlive this object and stay open while rows are read.
    const db::DataSet& m_dataSet;
};

// Groups the rest days by calendar code, a repeated day counting once. Rows (1, 1 May), (1, 8 May)
// and (2, 1 May) give two days under 1 and one under 2. The key is the code as a double, and
// lookups must convert the same way.
QHash<double, QSet<QDate>> restDaysByCalendar(const Rows& rows)
{
    QHash<double, QSet<QDate>> days;
    for (int row = 0; row < rows.count(); ++row)
        days[rows.value(u"COD_TIPC"_s, row).toDouble()].insert(rows.date(u"FEC_CALE"_s, row));
    return days;
}

// The caption is also what the reading loop compares to detect a new group, so a change of wording
// must keep different groups distinct. Code 5 gives "Grupo 5" without a name.
QString groupCaption(const Rows& rows, int row)
{
    const rtl::Variant code = rows.value(u"COD_GPRO"_s, row);
    if (code.isNull())
        return u"Sin grupo"_s;
    const QString name = rows.text(u"NOM_GPRO"_s, row);
    // Both arguments are replaced in one pass, so a "%1" inside a name stays as it is.
    return name.isEmpty() ? u"Grupo %1"_s.arg(code.toString())
                          : u"Grupo %1 - %2"_s.arg(code.toString(), name);
}

QString sectionCaption(const Rows& rows, int row)
{
    const rtl::Variant code = rows.value(u"COD_CCOS"_s, row);
    return code.isNull() ? u"Sin centro de costo"_s : u"Centro de costo %1"_s.arg(code.toString());
}

QString employeeName(const Rows& rows, int row)
{
    QStringList parts{rows.text(u"APE_EMPL"_s, row), rows.text(u"NOM_EMPL"_s, row)};
    // Dropping empty parts avoids a stray comma when only the surname or only the first name is
    // filled.
    parts.removeAll(QString());
    const QString names = parts.join(u", "_s);
    const QString code = rows.value(u"COD_EMPL"_s, row).toString();
    return names.isEmpty() ? code : u"%1 %2"_s.arg(code, names);
}

}  // namespace

// Three months with both ends included: 15 January gives 15 January to 14 April. addMonths clamps
// to the month's last day, so 30 November ends on 27 February in a common year.
CalendarRange defaultCalendarRange(QDate today)
{
    return {today, today.addMonths(3).addDays(-1)};
}

// A new group, section or person starts whenever its value differs from the previous row's, so
// rows must arrive with equal ones adjacent; a group that returns later would be listed twice.
// Three rows of employee 7 in one group, two in cost centre 1 and one in cost centre 2, give two
// sections, with the employee once in each, holding two periods and one.
report::CalendarData readVacationCalendar(db::ProviderServer& server, std::int16_t company,
                                          const CalendarRange& range, double warningShare)
{
    OMorvatOPR::LvClientDataSet vacations;
    OMorvatOPR::LvClientDataSet restDays;
    vacations.setRemoteServer(&server);
    restDays.setRemoteServer(&server);
    openForRange(vacations, u"DtsPCalVaca"_s, company, range);
    openForRange(restDays, u"DtsPCalDesc"_s, company, range);
    const QHash<double, QSet<QDate>> rest = restDaysByCalendar(Rows(restDays));

    report::CalendarData data{range.from, range.to, {}, warningShare};
    const Rows rows(vacations);
    QString group;
    QString section;
    rtl::Variant employee;
    for (int row = 0; row < rows.count(); ++row) {
        const QString rowGroup = groupCaption(rows, row);
        const QString rowSection = sectionCaption(rows, row);
        const bool newGroup = data.groups.empty() || rowGroup != group;
        if (newGroup) {
            // The group's rest days come from the calendar on its first row; later rows are not
            // consulted. A null or unknown calendar gives an empty set.
            const rtl::Variant calendar = rows.value(u"CAL_VACA"_s, row);
            data.groups.push_back(
                {rowGroup,
                 {},
                 calendar.isNull() ? QSet<QDate>() : rest.value(calendar.toDouble())});
            group = rowGroup;
        }
        std::vector<report::CalendarSection>& sections = data.groups.back().sections;
        // A new group forces a new section even when the caption repeats, since its section list
        // is still empty and back() below needs an element.
        const bool newSection = newGroup || rowSection != section;
        if (newSection) {
            sections.push_back({rowSection, {}});
            section = rowSection;
        }
        std::vector<report::CalendarPerson>& people = sections.back().people;
        const rtl::Variant rowEmployee = rows.value(u"COD_EMPL"_s, row);
        // The section test comes first, so on the first row the still unset employee is not
        // compared.
        if (newSection || rowEmployee.toDouble() != employee.toDouble()) {
            people.push_back({employeeName(rows, row), {}});
            employee = rowEmployee;
        }
        // A row without a start date still lists the person, with no period added.
        if (!rows.value(u"FEC_INDI"_s, row).isNull())
            people.back().away.push_back(
                {rows.date(u"FEC_INDI"_s, row), rows.date(u"FEC_FIDI"_s, row)});
    }
    return data;
}

report::Document vacationCalendarDocument(const report::CalendarData& data,
                                          const CalendarFrame& frame, rtl::DateTime now)
{
    report::Band footer = pieDePaginaSuite();
    // Bounds are in centimetres, paper and margins in millimetres: (279.4 - 20) / 10 - 19.6 =
    // 6.34, so the box ends at the right margin, 25.94 from the left one.
    footer.objects.push_back(
        report::MemoObject{.name = u"PaginaDeTotal"_s,
                           .bounds = {19.6, 0.0, (kPaper.width() - 2 * kMargin) / 10.0 - 19.6, 0.4},
                           .text = u"Página [PAGE#] de [%1]"_s.arg(kPageCount),
                           .font = {.family = u"Arial"_s, .pixelSize = 11},
                           .alignment = Qt::AlignRight | Qt::AlignTop});
    report::PageTemplate page{.name = u"Page1"_s,
                              .paperSize = kPaper,
                              .margins = {kMargin, kMargin, kMargin, kMargin},
                              .bands = {cabeceraEmpresa(), footer}};
    QList<report::ReportVariable> variables = variablesEncabezado();
    variables << report::ReportVariable{u" Reporte"_s, kPageCount};
    report::Report calendar(
        {.name = u"RptCalendario"_s, .title = kTitle, .variables = variables, .pages = {page}});
    calendar.setDataSet(u"QryGnEmpre"_s, frame.companies);
    // Captured by reference below, so the callback sees the count assigned after the layout, not
    // this zero.
    int pageCount = 0;
    const QString definition = u"Del %1 al %2"_s.arg(dayText(data.from), dayText(data.to));
    calendar.onGetValue = [&](const QString& name, rtl::Variant& value) {
        if (name == u"gStTituloReporte"_s)
            value = rtl::Variant(kTitle);
        else if (name == u"gStRptDefinicion"_s)
            value = rtl::Variant(definition);
        else if (name == u"gStCodUsua"_s)
            value = rtl::Variant(frame.userCode);
        else if (name == u"gStNomProg"_s)
            value = rtl::Variant(frame.programCode);
        else if (name == kPageCount)
            value = rtl::Variant(QString::number(pageCount));
    };
    // The sheets are cut to this body size, so it is measured once the page with its bands is
    // defined.
    const QRectF body = calendar.bodyArea(1, now);
    const std::vector<report::CalendarSheet> sheets =
        report::layOutCalendar(data, {.body = body.size()});
    // Must be set before prepareSheets, or the footer's total would read 0.
    pageCount = static_cast<int>(sheets.size());
    report::CalendarItems items;
    return calendar.prepareSheets(
        pageCount,
        [&](int index, const QRectF& area, report::DocumentPage& sheet) {
            items.place(sheets[static_cast<std::size_t>(index)], area.topLeft(), sheet);
        },
        now);
}

}  // namespace UNmPvaca
