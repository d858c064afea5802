// A dataset filter typed by a user: parsed, bound to a table of every kind
// of column and evaluated on its rows, nulls included.

#include <memory>

#include "FuzzSupport.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace {

// Builds the dataset on the first call and hands the same one to every later call, so inputs share
// its rows; passing() changes its filter and moves its cursor but leaves the rows alone.
db::ClientDataSet& table()
{
    static const std::unique_ptr<db::ClientDataSet> t = [] {
        auto ds = std::make_unique<db::ClientDataSet>();
        ds->setObjectName(QStringLiteral("TblFuzz"));
        ds->setFieldDefs({{QStringLiteral("ID"), db::FieldType::Integer},
                          {QStringLiteral("EST"), db::FieldType::String, 1},
                          {QStringLiteral("DIA"), db::FieldType::Float},
                          {QStringLiteral("FEC"), db::FieldType::DateTime},
                          {QStringLiteral("ACT"), db::FieldType::Boolean},
                          {QStringLiteral("NOM EMPL"), db::FieldType::String, 20},
                          {QStringLiteral("SEC"), db::FieldType::SmallInt},
                          {QStringLiteral("VAL"), db::FieldType::Currency},
                          {QStringLiteral("DIA_CAL"), db::FieldType::Date},
                          {QStringLiteral("BIG"), db::FieldType::LargeInt}});
        ds->createDataSet();
        const rtl::Variant null = rtl::Variant::Null();
        // Values stand in the order of the field definitions. The rows are a plain one, one with
        // negative numbers and a quote inside its text, and one all null; 9007199254740993 is 2^53
        // + 1, which a double cannot hold exactly. Adding or removing a row means changing the 3
        // in the split check below.
        const rtl::Variant rows[][10] = {
            {1, QStringLiteral("C"), 15.0, rtl::Variant::FromDate(rtl::EncodeDate(2019, 7, 1)),
             true, QStringLiteral("Ana"), 1, rtl::Variant::FromCurrency(1500.25),
             rtl::Variant::FromDate(rtl::EncodeDate(2019, 7, 1)), 9007199254740993LL},
            {-2, QStringLiteral("A"), -0.5, rtl::Variant::FromDate(-700000.25), false,
             QStringLiteral("O'Neil"), -32768, rtl::Variant::FromCurrency(-0.0001),
             rtl::Variant::FromDate(0), -1},
            {null, null, null, null, null, null, null, null, null, null},
        };
        for (const auto& row : rows) {
            ds->append();
            for (int i = 0; i < 10; ++i)
                ds->field(i)->setValue(row[i]);
            ds->post();
        }
        return ds;
    }();
    return *t;
}

// The number of rows the filter lets through, or -1 when it is refused.
int passing(const QString& filter)
{
    db::ClientDataSet& t = table();
    // The shared table still carries the previous call's filter, so it is switched off before the
    // new text is set. Refusal may come from setting the text or from switching the filter on,
    // hence both sit in the try.
    t.setFiltered(false);
    try {
        t.setFilter(filter);
        t.setFiltered(true);
    } catch (const rtl::EDatabaseError&) {
        return -1;
    }
    int count = 0;
    for (t.first(); !t.eof(); t.next())
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::utf8(data, size);
    const int count = passing(text);
    // Comparisons with a null side are false, so a filter and its negation
    // split the rows between them.
    if (count >= 0 && !text.trimmed().isEmpty()) {
        // The parentheses make NOT cover the whole text: without them "A OR B" would become "(NOT
        // A) OR B". Blank text is skipped because it would leave nothing to negate.
        const int negated = passing(QStringLiteral("NOT (") + text + u')');
        fuzz::check(negated >= 0, "the negation of a valid filter is refused", text);
        // For example, "ID = 1" passes one row, and its negation must pass the other two, the null
        // row included: 1 + 2 = 3.
        fuzz::check(count + negated == 3, "a filter and its negation do not split the rows", text);
    }
    return 0;
}
