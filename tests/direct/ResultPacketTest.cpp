// A driver's result as a data packet: declared columns keep the catalogue's
// definitions (spelling, type, size, flags), the others are typed from the
// driver, and values that do not read as their type are refused.
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "direct/ResultPacket.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "support/DirectBackend.h"

using db::FieldDef;
using db::FieldType;

namespace {

class ResultPacketTest : public morvat::testing::DirectBackendTest {
protected:
    void prepare() override
    {
        DirectBackendTest::prepare();
        openAndRun(QStringLiteral("CREATE TABLE NM_CONTR (COD_EMPR SMALLINT, FEC_CAU1 DOUBLE "
                                  "PRECISION, NOM_EMPL VARCHAR(40), NUM_GRAN BIGINT)"),
                   QStringLiteral("CREATE TABLE NM_CONTR (COD_EMPR INTEGER, FEC_CAU1 REAL, "
                                  "NOM_EMPL TEXT, NUM_GRAN INTEGER)"));
        database().execSQL(QStringLiteral(
            "INSERT INTO NM_CONTR VALUES (3, 45351.75, 'Ana', 1099511627776), (4, NULL, NULL, 1)"));
    }

    db::DataPacket read(const QString& statement, const direct::ColumnTyping& typing)
    {
        QSqlQuery query(database().sqlDatabase());
        EXPECT_TRUE(query.exec(statement));
        return direct::readPacket(query, typing);
    }
};

// Scanned, and through the index a typing of many columns builds: the
// first declaration of a name wins whatever its letter case.
TEST_P(ResultPacketTest, DeclaredColumnsKeepTheCatalogueDefinition)
{
    const QList<FieldDef> catalogue = {
        {QStringLiteral("COD_EMPR"), FieldType::SmallInt, 0, true, false},
        {QStringLiteral("FEC_CAU1"), FieldType::DateTime, 0, false, false},
        {QStringLiteral("Nom_Empl"), FieldType::String, 40, false, true},
        {QStringLiteral("cod_empr"), FieldType::Integer, 0, false, false},
    };
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "scanned");
        direct::ColumnTyping typing{catalogue, {}, direct::DateStorage::DayCount, {}};
        if (indexed)
            direct::indexDeclared(typing);
        const db::DataPacket packet =
            read(QStringLiteral("SELECT COD_EMPR, FEC_CAU1, NOM_EMPL, NUM_GRAN, COD_EMPR, nom_empl "
                                "FROM NM_CONTR ORDER BY 1"),
                 typing);
        ASSERT_EQ(packet.fields.size(), 6);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(packet.fields[i], catalogue[i]);
        EXPECT_EQ(packet.fields[3].type, FieldType::LargeInt);  // beyond 32 bits on either engine
        EXPECT_EQ(packet.fields[4].name, u"COD_EMPR_1");
        EXPECT_EQ(packet.fields[4].type, FieldType::SmallInt);
        EXPECT_EQ(packet.fields[5].name, u"Nom_Empl_1");
        ASSERT_EQ(packet.rows.size(), 2u);
        const auto& first = packet.rows[0];
        EXPECT_EQ(first[0].type(), rtl::VarType::SmallInt);
        EXPECT_EQ(first[1].type(), rtl::VarType::Date);
        EXPECT_EQ(first[1].toDate(), rtl::EncodeDate(2024, 2, 29) + 0.75);
        EXPECT_EQ(first[2].toString(), u"Ana");
        EXPECT_EQ(first[3].toInt64(), 1LL << 40);
        EXPECT_TRUE(packet.rows[1][1].isNull());
        EXPECT_TRUE(packet.rows[1][2].isNull());
    }
}

TEST_P(ResultPacketTest, UndeclaredColumnsAreTypedFromTheDriver)
{
    const db::DataPacket packet =
        read(QStringLiteral("SELECT FEC_CAU1, NOM_EMPL, COD_EMPR FROM NM_CONTR ORDER BY 3"),
             {{}, {{FieldType::Float, FieldType::Currency}}, direct::DateStorage::DayCount});
    ASSERT_EQ(packet.fields.size(), 3);
    EXPECT_EQ(packet.fields[0].type, FieldType::Currency);
    EXPECT_EQ(packet.rows[0][0].type(), rtl::VarType::Currency);
    EXPECT_EQ(packet.fields[1].type, FieldType::String);
    EXPECT_EQ(packet.fields[1].size, isPostgreSql() ? 40 : 0);
    EXPECT_EQ(packet.fields[2].name.toUpper(), u"COD_EMPR");
}

// Columns whose values decide their type are read after the others; every
// value must still land in its own row and column.
TEST_P(ResultPacketTest, ColumnsTypedFromTheirValuesKeepTheirPlaceInEachRow)
{
    const db::DataPacket packet = read(
        QStringLiteral("SELECT COD_EMPR, CASE WHEN COD_EMPR = 3 THEN NULL ELSE NUM_GRAN + 1 END "
                       "AS MIXTO, NOM_EMPL, NUM_GRAN FROM NM_CONTR ORDER BY 1"),
        {{{QStringLiteral("NOM_EMPL"), FieldType::String, 40, false, false}},
         {},
         direct::DateStorage::DayCount});
    ASSERT_EQ(packet.fields.size(), 4);
    EXPECT_TRUE(db::isIntegerType(packet.fields[1].type));
    EXPECT_EQ(packet.fields[3].type, FieldType::LargeInt);
    ASSERT_EQ(packet.rows.size(), 2u);
    EXPECT_EQ(packet.rows[0][0].toInt64(), 3);
    EXPECT_TRUE(packet.rows[0][1].isNull());
    EXPECT_EQ(packet.rows[0][2].toString(), u"Ana");
    EXPECT_EQ(packet.rows[0][3].toInt64(), 1LL << 40);
    EXPECT_EQ(packet.rows[1][0].toInt64(), 4);
    EXPECT_EQ(packet.rows[1][1].toInt64(), 2);
    EXPECT_TRUE(packet.rows[1][2].isNull());
    EXPECT_EQ(packet.rows[1][3].toInt64(), 1);
}

TEST_P(ResultPacketTest, AValueThatIsNotOfItsDeclaredTypeIsRefused)
{
    EXPECT_THROW(read(QStringLiteral("SELECT NOM_EMPL FROM NM_CONTR WHERE COD_EMPR = 3"),
                      {{{QStringLiteral("NOM_EMPL"), FieldType::Integer}},
                       {},
                       direct::DateStorage::DayCount}),
                 rtl::EConvertError);
}

// A reader serves one prepared statement run many times: each packet is the
// one readPacket makes of that result, also where a column's type follows
// its first value (SQLite types an expression by it: a day here, a null
// there).
TEST_P(ResultPacketTest, AReaderOfOneStatementReadsEachResultAsReadPacketDoes)
{
    const direct::ColumnTyping typing{
        {{QStringLiteral("COD_EMPR"), FieldType::SmallInt, 0, false, false}},
        {},
        direct::DateStorage::DayCount,
        {},
        true};
    QSqlQuery query(database().sqlDatabase());
    ASSERT_TRUE(query.prepare(QStringLiteral(
        "SELECT cod_empr, FEC_CAU1 + 0 AS calculado, nom_empl FROM NM_CONTR WHERE COD_EMPR = ?")));
    direct::PacketReader reader(typing);
    for (const int company : {3, 4, 3}) {
        SCOPED_TRACE(company);
        query.bindValue(0, company);
        ASSERT_TRUE(query.exec());
        const db::DataPacket packet = reader.read(query);
        ASSERT_TRUE(query.exec());
        EXPECT_EQ(packet.fields, direct::readPacket(query, typing).fields);
        ASSERT_EQ(packet.fields.size(), 3);
        EXPECT_EQ(packet.fields[1].name, u"CALCULADO");
        EXPECT_EQ(packet.fields[2].name, u"NOM_EMPL");
        ASSERT_EQ(packet.rows.size(), 1u);
        EXPECT_EQ(packet.rows[0][0].toInt64(), company);
        EXPECT_EQ(packet.rows[0][1].isNull(), company == 4);
    }
}

MORVAT_INSTANTIATE_BACKENDS(ResultPacketTest);

}  // namespace
