// The server's methods besides the scheduling functions: "EjecutarSQL" in
// its safe form, "DiviPol" and "BuscarFechaServidor", and how a call by name
// is refused.
#include <gtest/gtest.h>

#include <array>

#include "ServerFixture.h"
#include "appserver/MNmPvaca/Schema.h"
#include "rtl/DateTime.h"

namespace {

using morvat::testing::failureOf;

// The clean-ups exactly as the general library sends them.
const QString kDeleteLogDetail = QStringLiteral(
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
    "AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ");
// Takes the same four parameters as the detail deletion, in the same order: company, RMT_LOGP,
// user and program. EjecutarSQL receives the values by position after the text, so the order in
// the array must follow the order here.
const QString kDeleteLog = QStringLiteral(
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
    "AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ");
// Unlike the two log deletions, this one compares with UPPER alone and no RTRIM, so letter case is
// ignored but the stored blanks are left as they are.
const QString kDeleteRegister = QStringLiteral(
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) "
    "AND  "
    "      (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER "
    "(:PST_COD_PROG)) ");

// What a remote call leaves behind: its result code, 0 when done and 1 when refused in the tests
// below, and the final contents of its second and third arguments.
struct Answer {
    int code = -1;
    rtl::Variant data;
    QString message;
};

// Builds a zero-based array, so the upper bound is the size less one: five values give bounds 0 to
// 4, and an empty list gives 0 to -1, the form used below for an array with no elements.
rtl::Variant arrayOf(std::initializer_list<rtl::Variant> values)
{
    rtl::Variant array = rtl::Variant::Array(0, static_cast<int>(values.size()) - 1);
    int i = 0;
    for (const rtl::Variant& value : values)
        array.setAt(i++, value);
    return array;
}

class RemoteMethodsTest : public morvat::testing::ServerTest {
protected:
    // The second and third arguments also carry results, so they are read back from args after the
    // call. The code is kept in its own variable first, which makes sure the call has finished
    // before those two are read.
    Answer callWith(const QString& method, const rtl::Variant& first,
                    const rtl::Variant& second = {})
    {
        std::array<rtl::Variant, 3> args{first, second, rtl::Variant()};
        const rtl::Variant code = server().call(method, args);
        return {code.toInteger(), args[1], args[2].toString()};
    }

    // Rows of session 7 of company 1 for user ANA and program MNmPvaca,
    // written as the log writers do (letter case and trailing blanks vary),
    // next to rows of another session, company, user and program.
    void writeSessionRows()
    {
        appserver::Schema().ensure(db());
        // Each string fills the four leading columns, which stand in the same order in the three
        // inserts: company, session, user, program. The first two differ only in letter case and
        // are the pair a deletion for session 7 of company 1 should take; each of the other four
        // differs from the first in one value and should stay.
        const char* keys[] = {"1, 7, 'ANA', 'MNmPvaca'",  "1, 7, 'ana', 'MNMPVACA'",
                              "1, 8, 'ANA', 'MNmPvaca'",  "2, 7, 'ANA', 'MNmPvaca'",
                              "1, 7, 'LUIS', 'MNmPvaca'", "1, 7, 'ANA', 'OTRO'"};
        int thread = 0;
        for (const char* key : keys) {
            const QString k = QString::fromLatin1(key);
            exec(QStringLiteral(
                     "INSERT INTO GN_DLOGE (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, RMT_THRD, "
                     "FEC_PROC, TXT_ERRO, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (%1, 0, 45000, "
                     "'x', 'ANA', 45000, 'A')")
                     .arg(k));
            exec(QStringLiteral(
                     "INSERT INTO GN_LOGPR (COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, ACT_USUA, "
                     "ACT_HORA, ACT_ESTA) VALUES (%1, 'ANA', 45000, 'A')")
                     .arg(k));
            // The key replaces %1 first and the counter then replaces %2, which works because no
            // key contains a percent sign. The counter gives the six rows NRO_REGI values 0 to 5.
            exec(QStringLiteral(
                     "INSERT INTO GN_RGPRO (COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG, NRO_REGI, "
                     "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (%1, %2, 'ANA', 45000, 'A')")
                     .arg(k)
                     .arg(thread++));
        }
    }

    int rows(const QString& table) const
    {
        // A table name cannot be bound as a parameter, so it is put into the text; the callers
        // pass literal names.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
};

TEST_P(RemoteMethodsTest, EjecutarSqlRunsItsCatalogueWithTheValuesBound)
{
    writeSessionRows();
    struct Case {
        QString table;
        QString statement;
        QString user;
        QString program;
        // Two of the six rows in each table: ANA with MNmPvaca and ana with MNMPVACA, both in
        // session 7 of company 1.
        int deleted;
    } cases[] = {
        // The library trims and upper-cases the user and program for the log.
        {QStringLiteral("GN_DLOGE"), kDeleteLogDetail, QStringLiteral("ANA"),
         QStringLiteral("MNMPVACA"), 2},
        {QStringLiteral("GN_LOGPR"), kDeleteLog, QStringLiteral("ANA"), QStringLiteral("MNMPVACA"),
         2},
        // and sends them as they are for the register, whose key is exact.
        {QStringLiteral("GN_RGPRO"), kDeleteRegister, QStringLiteral("ana"),
         QStringLiteral("MNmPvaca"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // Counting before and after checks the reported number against the table itself: 6 rows
        // before, 2 reported, 4 left.
        const int before = rows(c.table);
        const Answer answer =
            callWith(QStringLiteral("EjecutarSQL"),
                     arrayOf({rtl::Variant(c.statement), rtl::Variant(short{1}), rtl::Variant(7),
                              rtl::Variant(c.user), rtl::Variant(c.program)}));
        EXPECT_EQ(answer.code, 0) << answer.message.toStdString();
        EXPECT_EQ(answer.message, QString());
        EXPECT_EQ(answer.data, rtl::Variant(c.deleted));
        EXPECT_EQ(rows(c.table), before - c.deleted);
    }
    // The same text with its blanks and line breaks laid out otherwise.
    const QString relaid =
        kDeleteLog.simplified().replace(QStringLiteral(" AND "), QStringLiteral("\r\n  and "));
    // The text is matched regardless of its spacing and of the letter case of AND. The company is
    // 2 this time, since the loop has already removed the matching rows of company 1; company 2
    // has a single row for session 7, hence the 1 expected below.
    const Answer answer = callWith(
        QStringLiteral("EjecutarSQL"),
        arrayOf({rtl::Variant(relaid), rtl::Variant(2), rtl::Variant(7),
                 rtl::Variant(QStringLiteral("ANA")), rtl::Variant(QStringLiteral("MNMPVACA"))}));
    EXPECT_EQ(answer.code, 0) << answer.message.toStdString();
    EXPECT_EQ(answer.data, rtl::Variant(1));
}

TEST_P(RemoteMethodsTest, EjecutarSqlRefusesEverythingElseAndChangesNothing)
{
    writeSessionRows();
    const rtl::Variant ana(QStringLiteral("ANA"));
    const rtl::Variant program(QStringLiteral("MNMPVACA"));
    struct Case {
        const char* what;
        rtl::Variant request;
        // Only the beginning of the answer is compared. Some entries stop early on purpose: the
        // one for PSM_COD_EMPR ends at the colon, before the details of the bad value.
        QString message;
    } cases[] = {
        {"a deletion of its own", arrayOf({rtl::Variant(QStringLiteral("DELETE FROM GN_DLOGE"))}),
         QStringLiteral("EjecutarSQL sólo ejecuta las sentencias de su catálogo; no ejecuta: "
                        "DELETE FROM GN_DLOGE")},
        {"a catalogue text with a second statement",
         arrayOf({rtl::Variant(kDeleteLog + QStringLiteral("; DELETE FROM GN_DLOGE")),
                  rtl::Variant(1), rtl::Variant(7), ana, program}),
         QStringLiteral(
             "EjecutarSQL sólo ejecuta las sentencias de su catálogo; no ejecuta: DELETE FROM "
             "GN_LOGPR WHERE")},
        {"a value missing",
         arrayOf({rtl::Variant(kDeleteLog), rtl::Variant(1), rtl::Variant(7), ana}),
         QStringLiteral("EjecutarSQL: la sentencia espera 4 valores y recibió 3.")},
        {"a company that is no number",
         arrayOf({rtl::Variant(kDeleteLog), rtl::Variant(QStringLiteral("uno")), rtl::Variant(7),
                  ana, program}),
         QStringLiteral("EjecutarSQL: el valor de PSM_COD_EMPR no es válido: ")},
        {"no array", rtl::Variant(kDeleteLog),
         QStringLiteral(
             "EjecutarSQL recibe un arreglo con el texto de la sentencia y sus valores.")},
    };
    // Every refused request names one or both of these log tables, so their joint count, 6 and 6
    // making 12, would show a deletion that ran despite the refusal.
    const int before = rows(QStringLiteral("GN_DLOGE")) + rows(QStringLiteral("GN_LOGPR"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = callWith(QStringLiteral("EjecutarSQL"), c.request);
        EXPECT_EQ(answer.code, 1);
        EXPECT_TRUE(answer.message.startsWith(c.message)) << answer.message.toStdString();
        EXPECT_EQ(rows(QStringLiteral("GN_DLOGE")) + rows(QStringLiteral("GN_LOGPR")), before);
    }
}

// One name is expected for each code, and a code is looked up beneath the ones before it.
// Department 11 exists under 57 but not under 58, so {58, 11, 1} gives NO EXISTE from the second
// level down. A zero in the fourth place gives an empty name, while a zero in the first or second
// place gives NO EXISTE.
TEST_P(RemoteMethodsTest, DiviPolNamesEachLevelAsTheLocalLookUpDoes)
{
    seed(10);
    // The names hold accented letters, so the literals are decoded as UTF-8 and not as Latin-1.
    const auto names = [](std::initializer_list<const char*> texts) {
        QStringList list;
        for (const char* text : texts)
            list << QString::fromUtf8(text);
        return list;
    };
    struct Case {
        std::initializer_list<int> codes;
        QStringList names;
    } cases[] = {
        {{57, 11, 1, 11}, names({"COLOMBIA", "BOGOTÁ D.C.", "BOGOTÁ D.C.", "SUBA"})},
        {{57, 5, 1, 0}, names({"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", ""})},
        {{57, 5, 1, 99}, names({"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "NO EXISTE"})},
        {{57, 0}, names({"COLOMBIA", "NO EXISTE"})},
        {{58, 11, 1}, names({"VENEZUELA", "NO EXISTE", "NO EXISTE"})},
        {{0}, names({"NO EXISTE"})},
    };
    for (const Case& c : cases) {
        // The codes go in an array that starts at 1, yet the answer is expected to start at 0: its
        // bounds do not follow those of the request.
        rtl::Variant codes = rtl::Variant::Array(1, static_cast<int>(c.codes.size()));
        int i = 1;
        for (int code : c.codes)
            codes.setAt(i++, rtl::Variant(code));
        SCOPED_TRACE(c.names.join(u',').toStdString());
        const Answer answer =
            callWith(QStringLiteral("DiviPol"), codes, rtl::Variant::Array(0, -1));
        // These two stop the test on failure, because the lines after them index the answer as an
        // array.
        ASSERT_EQ(answer.code, 0) << answer.message.toStdString();
        ASSERT_TRUE(answer.data.isArray());
        EXPECT_EQ(answer.data.lowBound(), 0);
        QStringList got;
        for (int k = 0; k < answer.data.elementCount(); ++k)
            got << answer.data.at(k).toString();
        EXPECT_EQ(got, c.names);
    }
    // The refused shapes are five codes where four is the most accepted above, a code sent as
    // text, an array with no elements and a code with a fraction.
    for (const rtl::Variant& wrong : {arrayOf({rtl::Variant(57), rtl::Variant(11), rtl::Variant(1),
                                               rtl::Variant(1), rtl::Variant(1)}),
                                      arrayOf({rtl::Variant(QStringLiteral("57"))}),
                                      rtl::Variant::Array(0, -1), arrayOf({rtl::Variant(57.5)})}) {
        const Answer answer =
            callWith(QStringLiteral("DiviPol"), wrong, rtl::Variant(QStringLiteral("sin tocar")));
        EXPECT_EQ(answer.code, 1);
        EXPECT_FALSE(answer.message.isEmpty());
        // A refusal must leave the caller's second argument as it was, so a marker text is sent in
        // and expected back.
        EXPECT_EQ(answer.data, rtl::Variant(QStringLiteral("sin tocar")));
    }
}

TEST_P(RemoteMethodsTest, CallsByNameKnowTheirMethodsAndArguments)
{
    appserver::Schema().ensure(db());
    // The server's date must fall between two readings taken here, which assumes that both sides
    // read the same clock.
    const rtl::DateTime before = rtl::Now();
    const rtl::Variant now = server().call(QStringLiteral("BuscarFechaServidor"), {});
    EXPECT_EQ(now.type(), rtl::VarType::Date);
    EXPECT_GE(now.toDate(), before);
    EXPECT_LE(now.toDate(), rtl::Now());

    // A wrong number of arguments or an unknown name surfaces as a failure of the call itself,
    // caught by failureOf, and not as code 1 with a message like the bad values above.
    std::array<rtl::Variant, 2> two;
    EXPECT_EQ(failureOf([&] { server().call(QStringLiteral("InsertarNmProva"), two); }),
              QStringLiteral("El método InsertarNmProva del servidor de aplicaciones recibe 3 "
                             "argumentos y recibió 2."));
    EXPECT_EQ(failureOf([&] { server().call(QStringLiteral("BorrarTodo"), {}); }),
              QStringLiteral("Método desconocido del servidor de aplicaciones: BorrarTodo"));
}

// Tests written with TEST_P run only for the parameters an instantiation gives them, so without
// this line none of the tests of this class would run.
MORVAT_INSTANTIATE_BACKENDS(RemoteMethodsTest);

}  // namespace
