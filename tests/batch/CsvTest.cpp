// The batch command's files read and written: cells a spreadsheet would run
// as formulas, numbers as the grid shows them, the bounds of a file read and
// the rows of a --process file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "batch/BatchRun.h"
#include "batch/Csv.h"
#include "db/Field.h"
#include "rtl/Exception.h"

namespace {

using namespace Qt::Literals::StringLiterals;

// The field belongs to no data set and lasts for this one call, so what comes back rests on the
// type and the value given here.
QString writtenCell(db::FieldType type, const rtl::Variant& value)
{
    const db::Field field(db::FieldDef{u"CAMPO"_s, type});
    return batch::csvCell(field, value);
}

// Each text goes through both directions for a variable-length and a fixed-length field: csvCell
// must give the listed form, and csvText must turn that form back into the text that went in.
TEST(CsvCell, TextsASpreadsheetWouldRunGetAnApostropheThatReadingTakesOff)
{
    struct Case {
        QString text;
        QString written;
    };
    // The first character decides. A leading =, +, -, @, tab or carriage return is marked, while
    // the hyphen inside C-101 changes nothing.
    const QList<Case> cases{
        {u"=HYPERLINK(\"http://x\")"_s, u"'=HYPERLINK(\"http://x\")"_s},
        {u"+34 600"_s, u"'+34 600"_s},
        {u"-Casas"_s, u"'-Casas"_s},
        {u"@SUMA(A1)"_s, u"'@SUMA(A1)"_s},
        {u"\tx"_s, u"'\tx"_s},
        {u"\rx"_s, u"'\rx"_s},
        // Its own apostrophe survives the reading.
        {u"'=1"_s, u"''=1"_s},
        {u"'"_s, u"''"_s},
        {u"C-101"_s, u"C-101"_s},
        {u"ANA MARÍA"_s, u"ANA MARÍA"_s},
    };
    for (const Case& c : cases) {
        for (db::FieldType type : {db::FieldType::String, db::FieldType::FixedChar}) {
            const QString written = writtenCell(type, rtl::Variant(c.text));
            EXPECT_EQ(written, c.written) << c.text.toStdString();
            // Reading takes off a single apostrophe: '=1 is written as ''=1 and comes back as '=1.
            // Were a text's own apostrophe written without a second one, it would be lost here.
            EXPECT_EQ(batch::csvText(written), c.text) << c.text.toStdString();
        }
    }
    // A clerk's own apostrophe before plain text is data.
    EXPECT_EQ(batch::csvText(u"'abc"_s), u"'abc"_s);
}

TEST(CsvCell, NumbersAreWrittenAsTheGridShowsThemAndNegativesStayNumbers)
{
    struct Case {
        db::FieldType type;
        rtl::Variant value;
        QString written;
    };
    // 2.0 - 1.4000000000000004 falls just under 0.6 in binary, so the writer has to round to the
    // shown digits. The negatives start with the same hyphen that marks a text above; an
    // apostrophe on them would make a spreadsheet take them for text.
    const QList<Case> cases{
        {db::FieldType::Float, rtl::Variant(2.0 - 1.4000000000000004), u"0.6"_s},
        {db::FieldType::Float, rtl::Variant(-1.5), u"-1.5"_s},
        {db::FieldType::Float, rtl::Variant(15.0), u"15"_s},
        {db::FieldType::Float, rtl::Variant(-1.5e-10), u"-1.5E-10"_s},
        {db::FieldType::Integer, rtl::Variant(-3), u"-3"_s},
        {db::FieldType::SmallInt, rtl::Variant(-1), u"-1"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writtenCell(c.type, c.value), c.written) << c.written.toStdString();
}

class CsvFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // folder to write in.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Returns the full path. The file is closed, and its buffer flushed, when the local QFile
    // goes, so the reader sees the whole content. The check is an EXPECT because a fatal assertion
    // cannot be used in a function that returns a value.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // The message readCsv raises on `path`, or "" when it reads.
    static QString refusal(const QString& path)
    {
        // Just rtl::Exception counts as a refusal; an exception of another kind leaves the
        // function and fails the test.
        try {
            batch::readCsv(path);
            return {};
        } catch (const rtl::Exception& failure) {
            return failure.message();
        }
    }

    QTemporaryDir m_dir;
};

TEST_F(CsvFileTest, AFileOrALineBeyondItsBoundIsRefusedWithoutReadingOn)
{
    const QByteArray header = "COD_EMPL\n";
    // A line of exactly the bound is still read, and its line break is not counted. One more
    // digit, as in long.csv below, is refused.
    const QByteArray longest(batch::kMaxCsvLineBytes, '1');
    EXPECT_EQ(refusal(write(u"longest.csv"_s, header + longest + '\n')), QString());

    struct Case {
        QString path;
        QString named;
    };
    // Lines of 1 KiB, one more than the bound holds.
    const QByteArray lines =
        (QByteArray(1023, '1') + '\n').repeated(batch::kMaxCsvFileBytes / 1024 + 1);
    const QList<Case> cases{
        {write(u"long.csv"_s, header + longest + "1\n"), u"64 KiB (línea 2)"_s},
        {write(u"big.csv"_s, header + lines), u"64 MiB"_s},
        {u"/dev/zero"_s, u"64 KiB (línea 1)"_s},
    };
    for (const Case& c : cases) {
        const QString message = refusal(c.path);
        EXPECT_TRUE(message.contains(c.path)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
    }
}

TEST_F(CsvFileTest, FileRowsKnowTheirLineTheirFirstDayAndTheirContractAsWritten)
{
    const QString path = write(u"rows.csv"_s,
                               "NOTE,COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA,FEC_DESD\n"
                               "\"two\nlines\",101,C-101,4,0,\n"
                               "\n"
                               ",101,C-101,4,0,2019-01-01\n"
                               ",102,'-0102 ,1,0, 2018-03-01 \n");

    const QList<batch::FileRow> rows = batch::readFileRows(path);

    ASSERT_EQ(rows.size(), 3);
    // A record carries the line it starts on, not the one it ends on.
    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[0].key, (batch::RowKey{101, u"C-101"_s, 4, 0}));
    EXPECT_FALSE(rows[0].from.has_value());
    EXPECT_EQ(rows[1].line, 5);
    ASSERT_TRUE(rows[1].from.has_value());
    EXPECT_EQ(rtl::toQDate(*rows[1].from), QDate(2019, 1, 1));
    EXPECT_EQ(rows[2].line, 6);
    // The apostrophe and the outer blank are gone, while the sign and the leading zero stay: the
    // contract is a text and must not pass through a number.
    EXPECT_EQ(rows[2].key, (batch::RowKey{102, u"-0102"_s, 1, 0}));
    ASSERT_TRUE(rows[2].from.has_value());
    EXPECT_EQ(rtl::toQDate(*rows[2].from), QDate(2018, 3, 1));

    // The same columns with the day written with slashes. The refusal must quote the cell, and a
    // row read without its date would be a failure too.
    const QString bad = write(u"bad.csv"_s,
                              "COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA,FEC_DESD\n"
                              "101,C-101,4,0,01/01/2019\n");
    try {
        batch::readFileRows(bad);
        ADD_FAILURE() << "a FEC_DESD that is no date was read";
    } catch (const rtl::Exception& failure) {
        EXPECT_TRUE(failure.message().contains(u"01/01/2019"_s)) << failure.message().toStdString();
    }
}

}  // namespace
