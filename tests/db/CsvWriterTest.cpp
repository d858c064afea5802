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
    // Row i holds the date 11 + i January 2027, so row 2 is GIL, JUAN on the 13th, and no two rows
    // can be mistaken for each other in the text.
    for (int i = 0; i < 3; ++i) {
        table.append();
        table.fieldByName(u"COD_EMPL"_s)->setAsFloat(101 + i + 0.5);
        table.fieldByName(u"NOM_EMPL"_s)->setAsString(names[i]);
        table.fieldByName(u"FEC_INDI"_s)->setAsDateTime(rtl::EncodeDate(2027, 1, 11 + i));
        table.post();
    }
    // Row 1 is neither first nor last, so a writer that walked the table with its cursor would be
    // caught below.
    table.moveTo(1);

    // Fields and rows are both asked for against their table order, so the order in the text can
    // only come from the arguments.
    const QByteArray written =
        db::rowsCsv({table.fieldByName(u"FEC_INDI"_s), table.fieldByName(u"NOM_EMPL"_s)}, {2, 1});

    // The comma puts its cell in quotes, and the text starting with = gets an apostrophe so a
    // spreadsheet does not take it for a formula.
    EXPECT_EQ(written, QByteArray("FEC_INDI,NOM_EMPL\n"
                                  "2027-01-13,\"GIL, JUAN\"\n"
                                  "2027-01-12,'=SUMA(A1)\n"));
    EXPECT_EQ(table.currentPosition(), 1);
    // One header line and three rows.
    EXPECT_EQ(db::dataSetCsv(table).count('\n'), 4);
}

TEST(WriteDataSetCsv, HandsOnWholeLinesInBoundedPiecesThatJoinIntoTheWholeText)
{
    db::ClientDataSet table;
    table.setFieldDefs(
        {{u"COD_EMPL"_s, db::FieldType::Float}, {u"NOM_EMPL"_s, db::FieldType::String, 60}});
    table.createDataSet();
    // Several pieces' worth of lines, with quoted cells and characters of
    // two, three and four UTF-8 bytes.
    for (int i = 0; i < 4000; ++i) {
        table.append();
        table.fieldByName(u"COD_EMPL"_s)->setAsFloat(i + 0.25);
        table.fieldByName(u"NOM_EMPL"_s)
            ->setAsString(u"PEÑA, JOSÉ € \U0001F600 %1 \"el de la esquina\""_s.arg(i));
        table.post();
    }

    QList<QByteArray> pieces;
    db::writeDataSetCsv(table, [&](const QByteArray& piece) { pieces << piece; });

    EXPECT_GT(pieces.size(), 2);
    // A piece ends at a line end, so it may pass the limit by up to one line. The longest name is
    // 45 bytes of UTF-8 before quoting, which leaves room within 80.
    constexpr qsizetype kLongestLine = 80;
    for (const QByteArray& piece : pieces) {
        EXPECT_TRUE(piece.endsWith('\n'));
        EXPECT_LE(piece.size(), db::kCsvPieceBytes + kLongestLine);
    }
    EXPECT_EQ(pieces.join(), db::dataSetCsv(table));
    // Naming rows 0 to 3999 in order must give the same text as the whole table.
    QList<int> all(4000);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(
        pieces.join(),
        db::rowsCsv({table.fieldByName(u"COD_EMPL"_s), table.fieldByName(u"NOM_EMPL"_s)}, all));
}

}  // namespace
