// The shared comma-separated writer: the rows and fields asked for, in the
// order asked, as the batch command writes its lists.
#include <gtest/gtest.h>

#include "db/ClientDataSet.h"
#include "db/CsvWriter.h"
#include "db/Field.h"
#include "rtl/DateTime.h"

using namespace Qt::StringLiterals;

namespace {

TEST(RowsCsv, WritesTheFieldsAndRowsAskedForInTheirOrderWithoutMovingTheCursor)
{
    db::ClientDataSet table;
    table.setFieldDefs({{u"COD_EMPL"_s, db::FieldType::Float},
                        {u"NOM_EMPL"_s, db::FieldType::String, 25},
                        {u"FEC_INDI"_s, db::FieldType::DateTime}});
    table.createDataSet();
    const QStringList names{u"ANA"_s, u"=SUMA(A1)"_s, u"GIL, JUAN"_s};
    for (int i = 0; i < 3; ++i) {
        table.append();
        table.fieldByName(u"COD_EMPL"_s)->setAsFloat(101 + i + 0.5);
        table.fieldByName(u"NOM_EMPL"_s)->setAsString(names[i]);
        table.fieldByName(u"FEC_INDI"_s)->setAsDateTime(rtl::EncodeDate(2027, 1, 11 + i));
        table.post();
    }
    table.moveTo(1);

    const QByteArray written =
        db::rowsCsv({table.fieldByName(u"FEC_INDI"_s), table.fieldByName(u"NOM_EMPL"_s)}, {2, 1});

    EXPECT_EQ(written, QByteArray("FEC_INDI,NOM_EMPL\n"
                                  "2027-01-13,\"GIL, JUAN\"\n"
                                  "2027-01-12,'=SUMA(A1)\n"));
    EXPECT_EQ(table.currentPosition(), 1);
    EXPECT_EQ(db::dataSetCsv(table).count('\n'), 4);
}

}  // namespace
