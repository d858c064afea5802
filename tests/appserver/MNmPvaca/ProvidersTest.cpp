// Every provider of the server, run against the seeder's demo database.
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "appserver/MNmPvaca/ProviderCatalogue.h"
#include "rtl/DateTime.h"

namespace {

using db::FieldType;
using morvat::testing::failureOf;
using morvat::testing::paramsOf;

// The rows a test asks the providers about: company 1, an employee with a
// pending deferral, that deferral, and a session with register and log rows.
struct Sample {
    // Employee codes are held as double because the providers give COD_EMPL as a float field.
    double employee = 0;
    int secEmpl = 0;
    int secApla = 0;
    QString contract;
};

constexpr int kCompany = 1;
// Register and log rows are also written for session 78, and a log row for company 2, so a
// provider that forgets one of its conditions returns too much.
constexpr int kSession = 77;

// Seeds the database for each test, picks the sample rows from it and adds register and log rows.
// sampleParams turns the sample into parameters, and records sends a request through the server.
class ProvidersTest : public morvat::testing::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp returns from that function only. Without
        // this check the seeding would go on with a backend that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        seed();
        QSqlQuery query(db());
        // Selects deferrals with days still to be taken, such as 15 deferred less 10 taken, and
        // with TIP_INTE filled in. The ORDER BY makes the first row the same one on each run and
        // backend.
        ASSERT_TRUE(query.exec(QStringLiteral(
            "SELECT A.COD_EMPL, A.SEC_EMPL, A.SEC_APLA, A.NRO_CONT FROM NM_APLVA A "
            "WHERE A.COD_EMPR = 1 AND A.DIA_APLA - A.DIA_TOMA > 0 AND A.TIP_INTE IS NOT NULL "
            "ORDER BY A.COD_EMPL, A.SEC_EMPL, A.SEC_APLA")));
        ASSERT_TRUE(query.next()) << "the seeder writes pending deferrals";
        m_sample = {query.value(0).toDouble(), query.value(1).toInt(), query.value(2).toInt(),
                    query.value(3).toString()};
        // Each text is put straight into the VALUES list, so its items must follow the column
        // order of the INSERT. LUIS is inserted after ANA with a higher register number and a
        // later time, which lets the order test tell newest first from order of insertion.
        for (const char* row : {"1, 77, 'ANA', 'MNmPvaca', 10, 'UNO', 5, 'Paso 1', 2, 45000.5",
                                "1, 77, 'LUIS', 'MNmPvaca', 20, 'DOS', 8, 'Paso 2', 3, 45000.7",
                                "1, 78, 'ANA', 'MNmPvaca', 30, 'TRES', 1, 'Otro', 1, 45000.9"}) {
            exec(QStringLiteral("INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG, "
                                "COD_EMPL, NOM_EMPL, NUM_RGPR, DES_RGPR, NRO_REGI, ACT_HORA, "
                                "ACT_USUA, ACT_ESTA) VALUES (%1, 'ANA', 'A')")
                     .arg(QString::fromLatin1(row)));
        }
        // The rows differ from the first in one respect each: another program, another thread,
        // another session, another company. Each message is unique, so the tests can tell from the
        // texts alone which rows came back.
        for (const char* row :
             {"1, 77, 'ANA', 'MNmPvaca', 0, 'primero'", "1, 77, 'ANA', 'OTRO', 0, 'segundo'",
              "1, 77, 'ANA', 'MNmPvaca', 1, 'hilo uno'", "1, 78, 'ANA', 'MNmPvaca', 0, 'otro log'",
              "2, 77, 'ANA', 'MNmPvaca', 0, 'otra empresa'"}) {
            // FEC_PROC and ACT_HORA are the same in all of them, so the order the log test expects
            // cannot come from the time.
            exec(
                QStringLiteral("INSERT INTO GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                               "RMT_THRD, TXT_ERRO, FEC_PROC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES "
                               "(%1, 45000, 'ANA', 45000, 'A')")
                    .arg(QString::fromLatin1(row)));
        }
    }

    // Every parameter any provider takes, with the sample's values; the
    // optional texts of the register and log providers unassigned.
    db::Params sampleParams() const
    {
        // The company goes in under three names and the employee under two, because the providers
        // do not agree on them. The whole set is sent to each provider, so parameters it does not
        // use must be accepted and ignored.
        return paramsOf({
            {QStringLiteral("PCODEMPR"), FieldType::SmallInt, rtl::Variant(kCompany)},
            {QStringLiteral("CODEMPR"), FieldType::SmallInt, rtl::Variant(kCompany)},
            {QStringLiteral("PSM_COD_EMPR"), FieldType::SmallInt, rtl::Variant(kCompany)},
            {QStringLiteral("PCODEMPL"), FieldType::Float, rtl::Variant(m_sample.employee)},
            {QStringLiteral("COD_EMPL"), FieldType::Float, rtl::Variant(m_sample.employee)},
            {QStringLiteral("PSECEMPL"), FieldType::SmallInt, rtl::Variant(m_sample.secEmpl)},
            {QStringLiteral("PSECAPLA"), FieldType::SmallInt, rtl::Variant(m_sample.secApla)},
            {QStringLiteral("PNROCONT"), FieldType::String, rtl::Variant(m_sample.contract)},
            {QStringLiteral("PIN_RMT_IPRO"), FieldType::Integer, rtl::Variant(kSession)},
            {QStringLiteral("PIN_RMT_LOGP"), FieldType::Integer, rtl::Variant(kSession)},
            {QStringLiteral("PST_COD_PROG"), FieldType::String, rtl::Variant::Null()},
            {QStringLiteral("PST_COD_USUA"), FieldType::String, rtl::Variant::Null()},
        });
    }

    // With the text left empty the provider runs its own statement; a text given here stands for
    // what a client sends.
    db::DataPacket records(const QString& provider, const db::Params& params,
                           const QString& text = {})
    {
        return server().getRecords(provider, params, text);
    }

    Sample m_sample;
};

// Gives name:type pairs in field order, separated by one space, for example "NOM_EMPL:string
// APE_EMPL:string". A single comparison then covers names, types, order and number of fields.
QString structureOf(const db::DataPacket& packet)
{
    QStringList fields;
    for (const db::FieldDef& field : packet.fields)
        fields << field.name + u':' + db::fieldTypeName(field.type);
    return fields.join(u' ');
}

// One packet value against the value the driver reads for the same cell.
bool sameValue(const rtl::Variant& packet, const QVariant& raw)
{
    // A null equals only a null: an empty text or a zero in its place is a difference.
    if (packet.isNull() || raw.isNull())
        return packet.isNull() && raw.isNull();
    // Dates are compared as their day numbers, and without tolerance, as both sides come from the
    // same stored cell.
    if (packet.isNumeric() || packet.type() == rtl::VarType::Date)
        return packet.toDouble() == raw.toDouble();
    if (packet.type() == rtl::VarType::Blob)
        return packet.toByteArray() == raw.toByteArray();
    // Only the driver's text is trimmed. The packet must have lost the padding by itself: for a
    // raw "ANA  " it has to hold "ANA".
    return packet.toString() == raw.toString().trimmed();
}

// Integers are bound as double too, which leaves the value unchanged for codes of this size.
QVariant rawValue(const rtl::Variant& value)
{
    return value.isText() ? QVariant(value.toString()) : QVariant(value.toDouble());
}

// Runs each provider twice, through the server and directly with QSqlQuery, and requires the same
// cells in the same order. The structure is compared with a fixed text, since the direct query
// says nothing about the types the catalogue promises.
TEST_P(ProvidersTest, EachProviderAnswersItsRowsWithTheCatalogueTypes)
{
    // The structure texts are split over several literals that the compiler joins, so each piece
    // but the last has to end in a space.
    struct Case {
        const char* provider;
        const char* structure;
    } cases[] = {
        {"DtsPNmPvaca",
         "COD_EMPR:smallint COD_EMPL:float NRO_CONT:fixedchar IND_ACTI:fixedchar SUE_BASI:float "
         "TIP_CONT:fixedchar TIP_SALA:fixedchar FEC_INGR:datetime COD_CCOS:smallint "
         "COD_CARG:fixedchar "
         "COD_TNOM:smallint COD_GPRO:smallint COD_CENP:smallint FEC_RESO:datetime "
         "COD_ARBO:smallint "
         "IDE_ARBO:fixedchar COD_NIV1:integer COD_NIV2:integer COD_NIV3:integer COD_NIV4:integer "
         "COD_NIV5:integer COD_NIV6:integer COD_NIV7:integer RMT_NIVE:integer"},
        {"DtsPBiEmple", "NOM_EMPL:string APE_EMPL:string"},
        {"DtsPNmAplva", "SEC_EMPL:smallint SEC_APLA:smallint"},
        {"DtsPVacApla",
         "SEC_EMPL:smallint PER_DISF:smallint DIA_APLA:float DIA_TOMA:float SEC_APLA:smallint "
         "DIA_PEND:float FEC_CAU1:datetime FEC_CAU2:datetime TIP_INTE:fixedchar "
         "TIP_DIAS:fixedchar"},
        {"DtsPNmVacac",
         "COD_EMPL:float NRO_CONT:fixedchar SEC_EMPL:smallint PER_DISF:smallint FEC_CAU1:datetime "
         "FEC_CAU2:datetime DIA_PEND:float DIA_TOMD:float FEC_DIS1:datetime FEC_DIS2:datetime"},
        {"DtsPFecCau2", "FEC_CAU2:datetime PER_DISF:smallint"},
        {"DtsPMaxSec", "SEC_EMPL:smallint"},
        {"DtsGnEmpre",
         "COD_EMPR:smallint INI_EMPR:fixedchar NOM_EMPR:fixedchar BMP_REPO:blob NIT_EMPR:float "
         "PAI_EMPR:smallint"},
        {"DtsPEmpleado",
         "COD_EMPL:float NOM_EMPL:string APE_EMPL:string NRO_CONT:fixedchar COD_GPRO:smallint "
         "COD_INTE:string"},
        {"DtsPNmContr",
         "COD_CCOS:smallint COD_TNOM:smallint COD_GPRO:smallint COD_CENP:smallint "
         "COD_ARBO:smallint "
         "COD_CARG:fixedchar FEC_RESO:datetime IDE_ARBO:fixedchar COD_NIV1:integer "
         "COD_NIV2:integer "
         "COD_NIV3:integer COD_NIV4:integer COD_NIV5:integer COD_NIV6:integer COD_NIV7:integer "
         "RMT_NIVE:integer"},
        {"DtsPNmGprot", "COD_EMPR:smallint COD_GPRO:smallint NOM_GPRO:string CAL_VACA:integer"},
        {"DtsPGnCalen",
         "COD_EMPR:smallint COD_TIPC:integer FEC_CALE:datetime TIP_DIAS:fixedchar "
         "IND_LABO:fixedchar"},
        {"DtsPNmParco", "COD_EMPR:smallint COD_VACT:smallint"},
        {"DtsPGnRgpro",
         "COD_EMPR:smallint RMT_IPRO:integer COD_USUA:fixedchar COD_PROG:fixedchar COD_EMPL:float "
         "NOM_EMPL:string NUM_RGPR:integer DES_RGPR:string NRO_REGI:integer"},
        {"DtsPGnDloge",
         "COD_EMPR:smallint RMT_LOGP:integer COD_USUA:fixedchar COD_PROG:fixedchar "
         "FEC_PROC:datetime "
         "RMT_ERRO:integer TXT_ERRO:memo"},
    };
    const db::Params params = sampleParams();
    for (const Case& c : cases) {
        const QString provider = QString::fromLatin1(c.provider);
        SCOPED_TRACE(c.provider);
        const db::DataPacket packet = records(provider, params);
        EXPECT_EQ(structureOf(packet), QString::fromLatin1(c.structure));
        // Comparing no rows with no rows would prove nothing, so the seeded data and the sample
        // must give each provider something to answer.
        ASSERT_FALSE(packet.rows.empty());

        // The same statement run by Qt's own binding of the names, with the
        // optional texts left out of the comparison (they select everything).
        QString statement = appserver::statementText(*appserver::findProvider(provider));
        // Replaces the whole bracketed condition with 1 = 1, from the CAST to the last closing
        // bracket on its line. The pattern does not cross a line break, so a condition spread over
        // two lines would stay in the statement with its parameter unbound.
        statement.replace(QRegularExpression(QStringLiteral(
                              "\\(CAST\\(:PST_COD_\\w+ AS VARCHAR\\) IS NULL OR [^\\n]*\\)")),
                          QStringLiteral("1 = 1"));
        QSqlQuery raw(db());
        ASSERT_TRUE(raw.prepare(statement));
        // Optional parameters are skipped because the replacement above took their placeholders
        // out of the statement; the others take the very values the server was given.
        for (const appserver::ProviderParam& p : appserver::findProvider(provider)->params) {
            if (!p.optional)
                raw.bindValue(u':' + p.name.toString(),
                              rawValue(params.findParam(p.name.toString())->value()));
        }
        ASSERT_TRUE(raw.exec());
        std::size_t row = 0;
        for (; raw.next(); ++row) {
            // Stops before an index past the end of the packet when the direct query has more
            // rows.
            ASSERT_LT(row, packet.rows.size());
            for (int column = 0; column < raw.record().count(); ++column) {
                EXPECT_TRUE(sameValue(packet.rows[row][column], raw.value(column)))
                    << "row " << row << ", " << packet.fields[column].name.toStdString();
            }
        }
        // The opposite case: after the loop, row is the number of rows read directly, so extra
        // rows in the packet show up here.
        EXPECT_EQ(row, packet.rows.size());
    }
}

// Checks order and selection against facts worked out from the tables: unbroken calendar days, the
// active contract first, employees without a name record, and the filters of the register and log.
TEST_P(ProvidersTest, ServerStatementsOrderAndSelectAsTheModuleReadsThem)
{
    const auto company =
        paramsOf({{QStringLiteral("PCODEMPR"), FieldType::SmallInt, rtl::Variant(kCompany)}});

    // Calendar days ascending, one row per day, for the whole seeded span.
    const db::DataPacket calendar = records(QStringLiteral("DtsPGnCalen"), company);
    ASSERT_FALSE(calendar.rows.empty());
    // Starts at 1 for the first row, which has no predecessor in the loop.
    std::size_t days = 1;
    for (std::size_t i = 1; i < calendar.rows.size(); ++i) {
        const auto& previous = calendar.rows[i - 1];
        const auto& row = calendar.rows[i];
        if (row[1] != previous[1])
            continue;
        // Exactly one more than the row before: a repeated day, a gap or a descending order all
        // fail. Pairs where the calendar type changes are passed over above, since the dates start
        // again there.
        ASSERT_EQ(row[2].toDouble(), previous[2].toDouble() + 1) << "row " << i;
        ++days;
    }
    // The end date is the day after the last one, so the difference is the number of days: 16
    // years with four leap days, 5844.
    EXPECT_EQ(days,
              static_cast<std::size_t>(rtl::EncodeDate(2031, 1, 1) - rtl::EncodeDate(2015, 1, 1)));

    // The employee's contract in force comes first.
    const double twoContracts =
        scalar(QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 1 GROUP BY COD_EMPL "
                              "HAVING MIN(IND_ACTI) <> MAX(IND_ACTI) ORDER BY COD_EMPL"))
            .toDouble();
    // MIN and MAX of IND_ACTI differ only for someone with contracts in different states, the one
    // kind of employee for whom the order matters. Without such a person in the data the check
    // below would mean nothing.
    ASSERT_GT(twoContracts, 0);
    // This provider names its parameters CODEMPR and COD_EMPL, not PCODEMPR and PCODEMPL like
    // others.
    const auto employee = [&](double code) {
        return records(
            QStringLiteral("DtsPEmpleado"),
            paramsOf({{QStringLiteral("CODEMPR"), FieldType::SmallInt, rtl::Variant(kCompany)},
                      {QStringLiteral("COD_EMPL"), FieldType::Float, rtl::Variant(code)}}));
    };
    const db::DataPacket contracts = employee(twoContracts);
    ASSERT_GE(contracts.rows.size(), 2u);
    // Column 3 is NRO_CONT. The answer carries no active flag, so it is looked up in the table for
    // the contract that came first. The code is formatted without decimals or exponent so that it
    // can stand in the SQL as a whole number.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT IND_ACTI FROM NM_CONTR WHERE COD_EMPR = 1 AND COD_EMPL = %1 "
                              "AND NRO_CONT = '%2'")
                   .arg(QString::number(twoContracts, 'f', 0))
                   .arg(contracts.rows[0][3].toString()))
            .toString(),
        QStringLiteral("A"));
    const double nameless =
        scalar(
            QStringLiteral("SELECT C.COD_EMPL FROM NM_CONTR C WHERE C.COD_EMPR = 1 AND NOT EXISTS "
                           "(SELECT 1 FROM "
                           "BI_EMPLE E WHERE E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL)"))
            .toDouble();
    // Someone with a contract but no BI_EMPLE row. The provider must still answer the contract,
    // with a null name; an inner join between the two would lose the row.
    ASSERT_GT(nameless, 0);
    const db::DataPacket withoutNames = employee(nameless);
    ASSERT_FALSE(withoutNames.rows.empty());
    EXPECT_TRUE(withoutNames.rows[0][1].isNull());
    EXPECT_EQ(withoutNames.rows[0][0].toDouble(), nameless);

    // Unassigned texts select every user or program; given ones, in any case.
    const auto texts = [](const db::DataPacket& packet, int column) {
        // Collects one column in row order, so the comparisons below check which rows came and in
        // what order at once.
        QStringList values;
        for (const auto& row : packet.rows)
            values << row[column].toString();
        return values;
    };
    db::Params session = sampleParams();
    // Column 2 is COD_USUA. LUIS comes first though inserted second, and the ANA row of session 78
    // must not add a third entry.
    EXPECT_EQ(texts(records(QStringLiteral("DtsPGnRgpro"), session), 2),
              (QStringList{QStringLiteral("LUIS"), QStringLiteral("ANA")}));
    // Column 6 is TXT_ERRO. The two rows of thread 0 come before the one of thread 1, and the
    // texts of session 78 and of company 2 are absent.
    EXPECT_EQ(texts(records(QStringLiteral("DtsPGnDloge"), session), 6),
              (QStringList{QStringLiteral("primero"), QStringLiteral("segundo"),
                           QStringLiteral("hilo uno")}));
    // Stored as ANA and MNmPvaca; the lower case, and the trailing space in the program, must make
    // no difference.
    session.paramByName(QStringLiteral("PST_COD_USUA")).setAsString(QStringLiteral("ana"));
    session.paramByName(QStringLiteral("PST_COD_PROG")).setAsString(QStringLiteral("mnmpvaca "));
    EXPECT_EQ(texts(records(QStringLiteral("DtsPGnRgpro"), session), 2),
              QStringList{QStringLiteral("ANA")});
    // "segundo" drops out because its program is OTRO, while the thread plays no part in the
    // choice, so "hilo uno" stays.
    EXPECT_EQ(texts(records(QStringLiteral("DtsPGnDloge"), session), 6),
              (QStringList{QStringLiteral("primero"), QStringLiteral("hilo uno")}));
}

// Each refusal must come with its own message, so a request stopped for the wrong reason fails the
// test too.
TEST_P(ProvidersTest, RefusesWhatItCannotAnswerExactly)
{
    const QString biEmple = QStringLiteral("DtsPBiEmple");
    // Leaves out PCODEMPL, which a missing parameter case needs; the unassigned case sends it as
    // Null instead and expects a different message.
    const auto companyOnly =
        paramsOf({{QStringLiteral("PCODEMPR"), FieldType::SmallInt, rtl::Variant(kCompany)}});
    // The message is the beginning of the one expected. For the two invalid values it ends in a
    // colon, because the reason that follows is not compared. The unassigned case writes its names
    // in lower case and is still not told that they are missing, so names match in any case. 70000
    // is beyond 32767, the largest value of 16 signed bits.
    struct Case {
        const char* what;
        QString provider;
        db::Params params;
        QString text;
        QString message;
    } cases[] = {
        {"unknown provider",
         QStringLiteral("DtsPNadie"),
         sampleParams(),
         {},
         QStringLiteral("Proveedor desconocido: DtsPNadie")},
        {"missing parameter",
         biEmple,
         companyOnly,
         {},
         QStringLiteral("Falta el parámetro PCODEMPL del proveedor DtsPBiEmple.")},
        {"unassigned parameter",
         biEmple,
         paramsOf({{QStringLiteral("pcodempr"), FieldType::SmallInt, rtl::Variant(kCompany)},
                   {QStringLiteral("pcodempl"), FieldType::Float, rtl::Variant::Null()}}),
         {},
         QStringLiteral("El parámetro PCODEMPL del proveedor DtsPBiEmple no tiene valor.")},
        {"a text that is no number",
         biEmple,
         paramsOf(
             {{QStringLiteral("PCODEMPR"), FieldType::String, rtl::Variant(QStringLiteral("uno"))},
              {QStringLiteral("PCODEMPL"), FieldType::Float, rtl::Variant(1.0)}}),
         {},
         QStringLiteral("El parámetro PCODEMPR del proveedor DtsPBiEmple no es válido: ")},
        {"a company code beyond 16 bits",
         biEmple,
         paramsOf({{QStringLiteral("PCODEMPR"), FieldType::Integer, rtl::Variant(70000)},
                   {QStringLiteral("PCODEMPL"), FieldType::Float, rtl::Variant(1.0)}}),
         {},
         QStringLiteral("El parámetro PCODEMPR del proveedor DtsPBiEmple no es válido: ")},
        {"another statement", biEmple, sampleParams(),
         QStringLiteral("SELECT NOM_EMPL, APE_EMPL, COD_INTE FROM BI_EMPLE"),
         QStringLiteral("El proveedor DtsPBiEmple no admite sentencias del cliente.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message = failureOf([&] { records(c.provider, c.params, c.text); });
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
    }

    // The client's copy of the provider's own statement, whatever its line breaks.
    const QString same = appserver::statementText(*appserver::findProvider(biEmple))
                             .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Differs from the catalogue's statement in line breaks alone, LF where it has CRLF, and so
    // must be accepted. The sample employee has one name record, hence one row.
    EXPECT_EQ(records(biEmple, sampleParams(), same).rows.size(), 1u);
}

// A client may send the provider's statement with conditions added. The first half compares the
// rows of accepted conditions with direct counts; the second half sends texts that must be
// refused.
TEST_P(ProvidersTest, ActiveContractsTakeTheConditionsOfAQueryByExample)
{
    const QString provider = QStringLiteral("DtsPNmPvaca");
    const QString base = appserver::statementText(*appserver::findProvider(provider));
    const QString contract = m_sample.contract;
    // The suffix follows the base statement without anything in between, so it brings its own
    // indentation and line ends.
    const auto withConditions = [&](const QString& suffix, db::Params params) {
        return records(provider, params, base + suffix);
    };
    // What the button sends: the base, then one term per line, values bound.
    const db::DataPacket one = withConditions(
        QStringLiteral("  AND (COD_EMPL = :QBE1)\r\n  AND (NRO_CONT LIKE :QBE2 ESCAPE '!')\r\n"),
        paramsOf(
            {{QStringLiteral("QBE1"), FieldType::Float, rtl::Variant(m_sample.employee)},
             {QStringLiteral("QBE2"), FieldType::String, rtl::Variant(contract.left(3) + u'%')}}));
    // Counts with the same conditions written into the SQL, plus the active state, which the query
    // by example does not mention because the base statement has to apply it.
    const int active =
        scalar(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPL = %1 AND "
                              "IND_ACTI = 'A' AND NRO_CONT LIKE '%2%'")
                   .arg(QString::number(m_sample.employee, 'f', 0), contract.left(3)))
            .toInt();
    EXPECT_EQ(static_cast<int>(one.rows.size()), active);
    for (const auto& row : one.rows)
        EXPECT_EQ(row[1].toDouble(), m_sample.employee);

    // One term with two bound values. The range, from day number 0 to 1 January 2100, is wide
    // enough to hold every seeded hire date, so all active contracts must come back; a BETWEEN
    // that bound its ends in the wrong order would give none.
    const auto hire =
        paramsOf({{QStringLiteral("QBE1"), FieldType::DateTime, rtl::Variant::FromDate(0)},
                  {QStringLiteral("QBE2"), FieldType::DateTime,
                   rtl::Variant::FromDate(rtl::EncodeDate(2100, 1, 1))}});
    EXPECT_EQ(
        static_cast<int>(
            withConditions(QStringLiteral("  AND (FEC_INGR BETWEEN :QBE1 AND :QBE2)\r\n"), hire)
                .rows.size()),
        scalar(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'A'")).toInt());

    // Each text departs from the accepted form in one way: an OR instead of an AND term, a column
    // the provider does not return, a different statement in front, and a correct term whose value
    // was not sent.
    struct Case {
        const char* what;
        QString text;
        QString message;
    } refused[] = {
        {"a condition of the user's own", base + QStringLiteral("  OR 1 = 1\r\n"),
         QStringLiteral("Condición de consulta no válida: ")},
        {"a column the provider does not give",
         base + QStringLiteral("  AND (SUE_TOTA = :QBE1)\r\n"),
         QStringLiteral("Condición de consulta no válida: columna desconocida SUE_TOTA")},
        {"another base statement",
         QStringLiteral("SELECT * FROM NM_CONTR WHERE 1 = 1\r\n  AND (COD_EMPL = :QBE1)\r\n"),
         QStringLiteral("Condición de consulta no válida: la sentencia no empieza con la sentencia "
                        "del proveedor")},
        {"a value missing", base + QStringLiteral("  AND (COD_EMPL = :QBE1)\r\n"),
         QStringLiteral("Falta el parámetro QBE1 del proveedor DtsPNmPvaca.")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // No parameters go along with any of them. The unknown column and the other base statement
        // use :QBE1 as well, yet expect a message about the text, so the text has to be checked
        // before the values.
        const QString message = failureOf([&] { records(provider, {}, c.text); });
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
    }
    // Only the provider a query by example serves takes conditions.
    const QString biEmple = appserver::statementText(*appserver::findProvider(u"DtsPBiEmple"));
    // The parameters are complete and the condition is well formed, on a column this provider does
    // give, so the refusal can only be about the provider itself.
    EXPECT_EQ(failureOf([&] {
                  records(QStringLiteral("DtsPBiEmple"), sampleParams(),
                          biEmple + QStringLiteral("  AND (NOM_EMPL = :QBE1)\r\n"));
              }),
              QStringLiteral("El proveedor DtsPBiEmple no admite sentencias del cliente."));
}

// Runs the tests above once for each parameter this macro supplies; a TEST_P suite that is not
// instantiated has no tests to run.
MORVAT_INSTANTIATE_BACKENDS(ProvidersTest);

}  // namespace
