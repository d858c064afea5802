// "InsertarNmProva" and "InsertarNmAplva": what they store, what they refuse,
// and that a refusal stores nothing.
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <thread>

#include "ServerFixture.h"
#include "appserver/MNmPvaca/ScheduleConflict.h"
#include "appserver/MNmPvaca/Schema.h"
#include "rtl/DateTime.h"

namespace {

using rtl::EncodeDate;

// A double, because the server takes the employee code as a floating-point element. The SQL in
// SetUp(), period() and scheduled() writes the same 1001 as a literal, so the two must change
// together.
constexpr double kEmployee = 1001;

// The payload with the elements `changes` gives.
rtl::Variant changed(rtl::Variant payload,
                     std::initializer_list<std::pair<int, rtl::Variant>> changes)
{
    // Each pair gives an element's position, counted from 0, and its new value: {7, 11.0} on a
    // period payload asks for 11 days instead of 10.
    for (const auto& [index, value] : changes)
        payload.setAt(index, value);
    return payload;
}

rtl::Variant date(int y, int m, int d)
{
    return rtl::Variant::FromDate(EncodeDate(y, m, d));
}

// What one call gave back. Code 0 means stored and 1 refused; -1 stands until a call has answered,
// so an answer that was never filled in passes for neither.
struct Answer {
    int code = -1;
    QString message;
    rtl::Variant result;
};

// Company 1 with one employee and two active contracts. His periods: 1 all
// taken, 2 with 10 days pending, 3 with 15; a deferral of period 1 with 6
// days. Contract C-1 carries organisation data (and no job code). The
// company's calendar runs from 1 January 2025 to 31 December 2026; only its
// first and last day are written, the server reads no other.
class VacationFunctionsTest : public morvat::testing::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A skip or a fatal failure ends only the base class's SetUp, not this one. Without the
        // check the inserts would run on a database that may not have been opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        appserver::Schema().ensure(db());
        // The values of ACT_USUA, ACT_HORA and ACT_ESTA, which close the column list of the
        // inserts they are spliced into.
        const QString audit = QStringLiteral("'SEMILLA', 45000, 'A'");
        // C-2 has a group but no organisation data. Both contracts belong to the same employee,
        // which lets the tests offer one period under either of them. The three periods and the
        // deferral hang on C-1.
        const QStringList rows = {
            QStringLiteral(
                "INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, ACT_USUA, "
                "ACT_HORA, ACT_ESTA) VALUES (1, 'EMP', 'EMPRESA UNO', 900100, %1)")
                .arg(audit),
            QStringLiteral(
                "INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, CAL_VACA, ACT_USUA, ACT_HORA, "
                "ACT_ESTA) VALUES (1, 1, 1, %1)")
                .arg(audit),
            QStringLiteral(
                "INSERT INTO NM_PARCO (COD_EMPR, COD_VACT, ACT_USUA, ACT_HORA, ACT_ESTA) "
                "VALUES (1, 140, %1)")
                .arg(audit),
            QStringLiteral(
                "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, COD_CCOS, "
                "COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO, COD_ARBO, IDE_ARBO, COD_NIV1, "
                "COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE, "
                "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 1001, 'C-1', 'A', 10, 1, 1, 3, "
                "44000, 2, 'AB', 1, 2, 3, 4, 5, 6, 7, 70, %1)")
                .arg(audit),
            QStringLiteral(
                "INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, COD_GPRO, "
                "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 1001, 'C-2', 'A', 1, %1)")
                .arg(audit),
            calendarDay(EncodeDate(2025, 1, 1)),
            calendarDay(EncodeDate(2026, 12, 31)),
            period(1, 2021, 15),
            period(2, 2022, 5),
            period(3, 2023, 0),
            QStringLiteral(
                "INSERT INTO NM_APLVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, "
                "DIA_APLA, DIA_TOMA, TIP_INTE, TIP_DIAS, ACT_USUA, ACT_HORA, ACT_ESTA) "
                "VALUES (1, 1001, 'C-1', 1, 1, 6, 0, 'A', 'H', %1)")
                .arg(audit),
        };
        // A failed insert is recorded with its statement and ends only that exec(), so the loop
        // still goes on to the remaining rows.
        for (const QString& row : rows)
            exec(row);
    }

    static QString calendarDay(rtl::DateTime day, int calendar = 1)
    {
        // The placeholders are filled by number and not by position, so %1 is the day although %2
        // comes first in the text. The day is written as a whole number without exponent, for
        // example 45658 for 1 January 2025.
        return QStringLiteral(
                   "INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO, "
                   "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, %2, %1, 'H', 'S', 'SEMILLA', 45000, "
                   "'A')")
            .arg(QString::number(day, 'f', 0))
            .arg(calendar);
    }

    // Period `sec` accrued from 1 July of `year` to 30 June of the next,
    // with `taken` of its 15 days taken.
    static QString period(int sec, int year, int taken)
    {
        // %1 appears twice, so the sequence and PER_DISF are the same number. period(2, 2022, 5)
        // gives a period from 1 July 2022 to 30 June 2023 with 15 - 5 = 10 days pending.
        return QStringLiteral(
                   "INSERT INTO NM_VACAC (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, "
                   "FEC_CAU1, FEC_CAU2, DIA_ACUM, DIA_TOMT, ACT_USUA, ACT_HORA, ACT_ESTA) "
                   "VALUES (1, 1001, 'C-1', %1, %1, %2, %3, 15, %4, 'SEMILLA', 45000, 'A')")
            .arg(sec)
            .arg(QString::number(EncodeDate(year, 7, 1), 'f', 0),
                 QString::number(EncodeDate(year + 1, 6, 30), 'f', 0))
            .arg(taken);
    }

    // The payload of an accrued row of period 2 as the processing run sends
    // it: 10 days from Monday 4 to Friday 15 August 2025, organisation data
    // as the client read it (null job code sent as the empty text).
    static rtl::Variant periodPayload()
    {
        // The server reads the elements by position and checks their types, so 1 and 1.0 are not
        // interchangeable: the company must be an integer, while the sequence is sent as a double.
        // Element 3 is the sequence, 4 the period, 5 and 6 its accrual dates, 7 the days, 8 and 9
        // the first and last day off, 10 the payment date and 11 the user. The organisation data
        // starts at 12. The tests change elements by these positions.
        const std::array<rtl::Variant, 28> values = {
            rtl::Variant(1),
            rtl::Variant(kEmployee),
            rtl::Variant(QStringLiteral("C-1")),
            rtl::Variant(2.0),
            rtl::Variant(2.0),
            rtl::Variant::FromDate(EncodeDate(2022, 7, 1)),
            rtl::Variant::FromDate(EncodeDate(2023, 6, 30)),
            rtl::Variant(10.0),
            rtl::Variant::FromDate(EncodeDate(2025, 8, 4)),
            rtl::Variant::FromDate(EncodeDate(2025, 8, 15)),
            rtl::Variant::FromDate(EncodeDate(2025, 8, 1)),
            rtl::Variant(QStringLiteral("ANA")),
            rtl::Variant(10),
            rtl::Variant(QString()),
            rtl::Variant(1),
            rtl::Variant(1),
            rtl::Variant(3),
            rtl::Variant::FromDate(44000),
            rtl::Variant(2),
            rtl::Variant(QStringLiteral("AB")),
            rtl::Variant(1),
            rtl::Variant(2),
            rtl::Variant(3),
            rtl::Variant(4),
            rtl::Variant(5),
            rtl::Variant(6),
            rtl::Variant(7),
            rtl::Variant(70)};
        return arrayOf(values);
    }

    // The deferral row: 6 days from 1 to 8 September 2025.
    static rtl::Variant deferralPayload()
    {
        // A shorter layout with its own positions: 4 is the period, 5 the deferral, 6 the days, 7
        // and 8 the first and last day off, 9 the user, 10 the kind of days and 11 the type. From
        // Monday 1 to Monday 8 September there are six weekdays, which matches the 6 days asked
        // for.
        const std::array<rtl::Variant, 12> values = {rtl::Variant(1),
                                                     rtl::Variant(kEmployee),
                                                     rtl::Variant(QStringLiteral("C-1")),
                                                     rtl::Variant(140),
                                                     rtl::Variant(1.0),
                                                     rtl::Variant(1.0),
                                                     rtl::Variant(6.0),
                                                     rtl::Variant::FromDate(EncodeDate(2025, 9, 1)),
                                                     rtl::Variant::FromDate(EncodeDate(2025, 9, 8)),
                                                     rtl::Variant(QStringLiteral("ANA")),
                                                     rtl::Variant(QStringLiteral("H")),
                                                     rtl::Variant(QStringLiteral("A"))};
        return arrayOf(values);
    }

    template <std::size_t N>
    static rtl::Variant arrayOf(const std::array<rtl::Variant, N>& values)
    {
        // The bounds are both inclusive, so 28 values need an array from 0 to 27.
        rtl::Variant array = rtl::Variant::Array(0, N - 1);
        for (std::size_t i = 0; i < N; ++i)
            array.setAt(static_cast<int>(i), values[i]);
        return array;
    }

    static Answer submitTo(appserver::MNmPvacaServer& server, const QString& function,
                           const rtl::Variant& payload)
    {
        // The server answers in three places: the return value is the code, args[1] receives the
        // result and args[2] the message. The array must therefore be a variable that the call can
        // write to.
        std::array<rtl::Variant, 3> args{payload, rtl::Variant(), rtl::Variant()};
        const rtl::Variant code = server.call(function, args);
        return {code.toInteger(), args[2].toString(), args[1]};
    }
    Answer submit(const QString& function, const rtl::Variant& payload)
    {
        // The first call makes the server, so a test that needs other rows inserts them before its
        // first submit.
        return submitTo(server(), function, payload);
    }

    // What a refusal must leave as it was: scheduled rows, periods and days taken.
    QString state() const
    {
        // Joins the four figures into one text, so a single comparison covers whatever a schedule
        // writes. Right after SetUp() there are no vacations, 3 periods, 15 + 5 + 0 = 20 days
        // taken and no deferred days taken. The sum of no rows is null and reads as 0.
        return QStringLiteral("%1 vacations, %2 periods, %3 taken, %4 deferred taken")
            .arg(scalar(QStringLiteral("SELECT COUNT(*) FROM NM_PROVA")).toInt())
            .arg(scalar(QStringLiteral("SELECT COUNT(*) FROM NM_VACAC")).toInt())
            .arg(scalar(QStringLiteral("SELECT SUM(DIA_TOMT) FROM NM_VACAC")).toDouble())
            .arg(scalar(QStringLiteral("SELECT SUM(DIA_TOMA) FROM NM_APLVA")).toDouble());
    }

    QSqlRecord scheduled(int secEmpl, int secApla) const
    {
        // The contract is not part of the condition, so a row stored under either contract is
        // found. SEC_APLA is 0 for a vacation taken from the period itself and the deferral's
        // sequence otherwise. An empty record means that nothing was stored.
        QSqlQuery query(db());
        query.exec(
            QStringLiteral("SELECT * FROM NM_PROVA WHERE COD_EMPR = 1 AND COD_EMPL = 1001 AND "
                           "SEC_EMPL = %1 AND SEC_APLA = %2")
                .arg(secEmpl)
                .arg(secApla));
        return query.next() ? query.record() : QSqlRecord();
    }
};

const QString kProva = QStringLiteral("InsertarNmProva");
const QString kAplva = QStringLiteral("InsertarNmAplva");

TEST_P(VacationFunctionsTest, AccruedPeriodIsStoredWithTheContractsDataAndItsDaysTaken)
{
    // Taken before the call, as a lower limit for the time the server writes in ACT_HORA.
    const rtl::DateTime before = rtl::Now();
    const Answer answer = submit(kProva, periodPayload());
    ASSERT_EQ(answer.code, 0) << answer.message.toStdString();
    EXPECT_EQ(answer.message, QString());
    EXPECT_EQ(answer.result, rtl::Variant(0));

    const QSqlRecord row = scheduled(2, 0);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value(QStringLiteral("NRO_CONT")).toString(), QStringLiteral("C-1"));
    EXPECT_EQ(row.value(QStringLiteral("EST_VACA")).toString(), QStringLiteral("C"));
    EXPECT_EQ(row.value(QStringLiteral("PER_DISF")).toInt(), 2);
    EXPECT_EQ(row.value(QStringLiteral("FEC_DESD")).toDouble(), EncodeDate(2022, 7, 1));
    EXPECT_EQ(row.value(QStringLiteral("FEC_INDI")).toDouble(), EncodeDate(2025, 8, 4));
    EXPECT_EQ(row.value(QStringLiteral("FEC_FIDI")).toDouble(), EncodeDate(2025, 8, 15));
    EXPECT_EQ(row.value(QStringLiteral("DIA_DISF")).toDouble(), 10);
    EXPECT_EQ(row.value(QStringLiteral("FEC_PAGO")).toDouble(), EncodeDate(2025, 8, 1));
    // The payload has no element with this code; 140 is the COD_VACT of the company's NM_PARCO
    // row.
    EXPECT_EQ(row.value(QStringLiteral("COD_VACT")).toInt(), 140);
    EXPECT_TRUE(row.value(QStringLiteral("TIP_DIAS")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("COD_CCOS")).toInt(), 10);
    EXPECT_TRUE(row.value(QStringLiteral("COD_CARG")).isNull())
        << "the contract's null, not the client's ''";
    EXPECT_EQ(row.value(QStringLiteral("COD_NIV7")).toInt(), 7);
    EXPECT_EQ(row.value(QStringLiteral("RMT_NIVE")).toInt(), 70);
    EXPECT_EQ(row.value(QStringLiteral("ACT_USUA")).toString(), QStringLiteral("ANA"));
    // Times are fractions of a day, so 1.0 / 86400 is one second. The margin lets a stored time
    // that lost its fraction of a second still pass.
    EXPECT_GE(row.value(QStringLiteral("ACT_HORA")).toDouble(), before - 1.0 / 86400);
    // Period 2 began with 5 days taken, and the 10 scheduled ones bring it to 15, all it had
    // accrued.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DIA_TOMT FROM NM_VACAC WHERE SEC_EMPL = 2")).toDouble(),
              15);
}

TEST_P(VacationFunctionsTest, DeferralIsStoredAndItsDaysTaken)
{
    const Answer answer = submit(kAplva, deferralPayload());
    ASSERT_EQ(answer.code, 0) << answer.message.toStdString();

    // Sequence 1 of the period and 1 of the deferral, where the accrued period above had 0 for the
    // second.
    const QSqlRecord row = scheduled(1, 1);
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value(QStringLiteral("EST_VACA")).toString(), QStringLiteral("A"));
    EXPECT_EQ(row.value(QStringLiteral("TIP_DIAS")).toString(), QStringLiteral("H"));
    // The deferral payload carries no accrual dates. The end date of 30 June 2022 is that of
    // period 1, so the server must have read it from there.
    EXPECT_EQ(row.value(QStringLiteral("PER_DISF")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("FEC_HAST")).toDouble(), EncodeDate(2022, 6, 30));
    EXPECT_EQ(row.value(QStringLiteral("DIA_DISF")).toDouble(), 6);
    // A deferral payload has no payment date either, and the column stays null instead of taking a
    // zero date.
    EXPECT_TRUE(row.value(QStringLiteral("FEC_PAGO")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("COD_CCOS")).toInt(), 10);
    // The 6 days are added to the deferral only. Period 1 already had its 15 days taken and must
    // keep that figure, or the same days would count twice.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DIA_TOMA FROM NM_APLVA WHERE SEC_APLA = 1")).toDouble(),
              6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DIA_TOMT FROM NM_VACAC WHERE SEC_EMPL = 1")).toDouble(),
              15);
}

TEST_P(VacationFunctionsTest, ProjectedPeriodsAreCreatedOnceEachWithTheirOwnSequence)
{
    // The load offers both projected years with the sequence 4 and period
    // 4, and lists the later one first.
    const auto projected = [](int year, int firstDay) {
        rtl::Variant payload = periodPayload();
        // Both years are offered with the same sequence, so what tells them apart is the accrual
        // dates set below.
        payload.setAt(3, rtl::Variant(4.0));
        payload.setAt(4, rtl::Variant(4.0));
        payload.setAt(5, rtl::Variant::FromDate(EncodeDate(year, 7, 1)));
        payload.setAt(6, rtl::Variant::FromDate(EncodeDate(year + 1, 6, 30)));
        payload.setAt(7, rtl::Variant(15.0));
        payload.setAt(8, rtl::Variant::FromDate(EncodeDate(2025, 10, firstDay)));
        // Three calendar days, though element 7 says 15: the dates only have to be free. The tests
        // start on 1, 10 and 20 October, so no two ranges meet and a refusal cannot come from an
        // overlap.
        payload.setAt(9, rtl::Variant::FromDate(EncodeDate(2025, 10, firstDay + 2)));
        return payload;
    };
    ASSERT_EQ(submit(kProva, projected(2025, 1)).code, 0);
    // Sequence 4 went to the year 2025 in the call before, so this period has to be created under
    // the next free one, 5.
    const Answer second = submit(kProva, projected(2024, 10));
    ASSERT_EQ(second.code, 0) << second.message.toStdString();

    QSqlQuery periods(db());
    // The condition leaves out the three periods of SetUp(). With the left join a period that was
    // created without its vacation still appears, and its last column then reads as 0.
    ASSERT_TRUE(periods.exec(QStringLiteral(
        "SELECT V.SEC_EMPL, V.FEC_CAU1, V.DIA_ACUM, V.DIA_TOMT, P.SEC_EMPL FROM NM_VACAC V LEFT "
        "JOIN "
        "NM_PROVA P ON P.COD_EMPL = V.COD_EMPL AND P.SEC_EMPL = V.SEC_EMPL WHERE V.SEC_EMPL > 3 "
        "ORDER BY V.SEC_EMPL")));
    QStringList created;
    while (periods.next()) {
        created << QStringLiteral("%1 %2 %3/%4 %5")
                       .arg(periods.value(0).toInt())
                       .arg(rtl::DecodeDate(periods.value(1).toDouble()).year)
                       .arg(periods.value(3).toDouble())
                       .arg(periods.value(2).toDouble())
                       .arg(periods.value(4).toInt());
    }
    // Each text holds the sequence, the year the period starts, days taken over days accrued, and
    // the sequence in the vacation row. The first and last numbers must match, since the vacation
    // has to point to the period made for it.
    EXPECT_EQ(created,
              (QStringList{QStringLiteral("4 2025 15/15 4"), QStringLiteral("5 2024 15/15 5")}));

    const QString before = state();
    // The payload still says 4, yet the refusal names period 5: the server finds the existing
    // period by its dates and does not create it again.
    const Answer again = submit(kProva, projected(2024, 20));
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.message, QStringLiteral("El período 5 ya tiene vacaciones programadas."));
    EXPECT_EQ(state(), before);
}

TEST_P(VacationFunctionsTest, EveryRefusalAnswersWhyAndStoresNothing)
{
    // Period 3 scheduled from 1 to 19 December 2025, so that the cases below
    // can meet it.
    rtl::Variant third = periodPayload();
    // Moves the payload to period 3, which has all 15 days pending. The enjoyment dates lie in
    // December, away from the August dates of periodPayload(), so the cases that keep those dates
    // do not overlap it.
    third.setAt(3, rtl::Variant(3.0));
    third.setAt(5, rtl::Variant::FromDate(EncodeDate(2023, 7, 1)));
    third.setAt(6, rtl::Variant::FromDate(EncodeDate(2024, 6, 30)));
    third.setAt(7, rtl::Variant(15.0));
    third.setAt(8, rtl::Variant::FromDate(EncodeDate(2025, 12, 1)));
    third.setAt(9, rtl::Variant::FromDate(EncodeDate(2025, 12, 19)));
    ASSERT_EQ(submit(kProva, third).code, 0);

    // The upper bound is inclusive, so 0 to 26 makes 27 elements, one fewer than the function
    // needs.
    rtl::Variant shortPayload = rtl::Variant::Array(0, 26);
    // Most cases change one or a few elements of a payload that would otherwise be stored, so the
    // message can be traced to that change. For example, 15 to 26 December meets period 3's
    // vacation of 1 to 19 December, and a new period for the calendar year 2024 crosses period 3,
    // which ends on 30 June 2024. `function` is a reference, valid because kProva and kAplva
    // outlive the table.
    struct Case {
        const char* what;
        const QString& function;
        rtl::Variant payload;
        QString message;
    } cases[] = {
        {"27 elements", kProva, shortPayload,
         QStringLiteral("InsertarNmProva: la carga debe tener 28 elementos y tiene 27.")},
        {"a period payload to the deferral function", kAplva, periodPayload(),
         QStringLiteral("InsertarNmAplva: la carga debe tener 12 elementos y tiene 28.")},
        {"no array", kProva, rtl::Variant(QStringLiteral("28")),
         QStringLiteral("InsertarNmProva: la carga debe ser un arreglo de 28 elementos.")},
        {"a text for a number", kProva,
         changed(periodPayload(), {{3, rtl::Variant(QStringLiteral("2"))}}),
         QStringLiteral(
             "InsertarNmProva: el elemento 3 (SEC_EMPL) debe ser un número y es de tipo String.")},
        {"a float for an integer", kProva, changed(periodPayload(), {{0, rtl::Variant(1.0)}}),
         QStringLiteral(
             "InsertarNmProva: el elemento 0 (COD_EMPR) debe ser un entero y es de tipo Double.")},
        {"an unsigned integer beyond the signed 64-bit range", kProva,
         changed(periodPayload(), {{12, rtl::Variant(18446744073709551615ULL)}}),
         QStringLiteral(
             "InsertarNmProva: el elemento 12 (COD_CCOS) debe ser un entero y es de tipo UInt64.")},
        {"an unassigned element", kProva, changed(periodPayload(), {{12, rtl::Variant()}}),
         QStringLiteral("InsertarNmProva: el elemento 12 (COD_CCOS) no tiene valor.")},
        {"sequence 0", kAplva, changed(deferralPayload(), {{5, rtl::Variant(0.0)}}),
         QStringLiteral(
             "InsertarNmAplva: el elemento 5 (SEC_APLA) debe ser un entero de 1 a 32767 y es 0.")},
        {"more days than pending", kProva, changed(periodPayload(), {{7, rtl::Variant(11.0)}}),
         QStringLiteral(
             "Los días a programar (11) superan los días pendientes (10) del período 2.")},
        {"more deferred days than pending", kAplva,
         changed(deferralPayload(), {{6, rtl::Variant(7.0)}}),
         QStringLiteral("Los días a programar (7) superan los días pendientes (6) del aplazamiento "
                        "1 del período 1.")},
        {"no day pending, so no last day", kProva,
         changed(periodPayload(), {{9, rtl::Variant::FromDate(0)}}),
         QStringLiteral(
             "Falta la fecha final de disfrute: no se calculó porque el registro no tiene al "
             "menos un día pendiente.")},
        {"last day before the first", kAplva, changed(deferralPayload(), {{8, date(2025, 8, 31)}}),
         QStringLiteral(
             "La fecha final de disfrute (31/08/2025) es anterior a la inicial (01/09/2025).")},
        {"a first day before the company's calendar (a year typed as 0207)", kProva,
         changed(periodPayload(), {{8, date(207, 1, 11)}, {9, date(2015, 1, 23)}}),
         QStringLiteral("La fecha inicial de disfrute (11/01/0207) está fuera del calendario de "
                        "la empresa 1, que va del 01/01/2025 al 31/12/2026.")},
        {"a first day after the company's calendar", kAplva,
         changed(deferralPayload(), {{7, date(2027, 1, 4)}, {8, date(2027, 1, 11)}}),
         QStringLiteral("La fecha inicial de disfrute (04/01/2027) está fuera del calendario de "
                        "la empresa 1, que va del 01/01/2025 al 31/12/2026.")},
        {"no payment date", kProva, changed(periodPayload(), {{10, rtl::Variant::FromDate(0)}}),
         QStringLiteral("Falta la fecha de pago.")},
        {"no user", kProva, changed(periodPayload(), {{11, rtl::Variant(QStringLiteral("  "))}}),
         QStringLiteral("Falta el código del usuario.")},
        {"not a deferral type", kAplva,
         changed(deferralPayload(), {{11, rtl::Variant(QStringLiteral("C"))}}),
         QStringLiteral("El tipo de interrupción C no es de un aplazamiento (A o I).")},
        {"unknown contract", kProva,
         changed(periodPayload(), {{2, rtl::Variant(QStringLiteral("X-9"))}}),
         QStringLiteral("No existe el contrato X-9 del empleado 1001 en la empresa 1.")},
        {"unknown deferral", kAplva, changed(deferralPayload(), {{5, rtl::Variant(9.0)}}),
         QStringLiteral("No existe el aplazamiento 9 del período 1 del empleado 1001.")},
        {"overlapping another vacation", kProva,
         changed(periodPayload(), {{8, date(2025, 12, 15)}, {9, date(2025, 12, 26)}}),
         appserver::kOverlapMessage.toString()},
        {"the same period under the other contract", kProva,
         changed(third, {{2, rtl::Variant(QStringLiteral("C-2"))},
                         {8, date(2026, 1, 5)},
                         {9, date(2026, 1, 23)}}),
         QStringLiteral("El período 3 ya tiene vacaciones programadas.")},
        {"a new period that is not a year", kProva,
         changed(periodPayload(),
                 {{3, rtl::Variant(4.0)}, {5, date(2024, 7, 1)}, {6, date(2025, 3, 31)}}),
         QStringLiteral("El período del 01/07/2024 al 31/03/2025 no existe y no es un período "
                        "proyectado de un año.")},
        {"a new period over an accrued one", kProva,
         changed(periodPayload(),
                 {{3, rtl::Variant(4.0)}, {5, date(2024, 1, 1)}, {6, date(2024, 12, 31)}}),
         QStringLiteral("El período proyectado del 01/01/2024 al 31/12/2024 se cruza con el "
                        "período 3 del empleado.")},
    };
    // Taken after period 3 was scheduled, so it already holds 1 vacation and 20 + 15 = 35 days
    // taken.
    const QString before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = submit(c.function, c.payload);
        EXPECT_EQ(answer.code, 1);
        EXPECT_EQ(answer.result, rtl::Variant(1));
        EXPECT_EQ(answer.message, c.message);
        // Compared after each case and not once at the end, so the trace names the case that wrote
        // something. It also means that each case starts from the same rows.
        EXPECT_EQ(state(), before);
    }
}

// The company's calendar runs from the earliest day of any of its
// calendars to the latest of any.
TEST_P(VacationFunctionsTest, TheCompanysCalendarRunsFromTheFirstDayOfAnyCalendarToTheLastOfAny)
{
    // Calendar 1 covers 2025 and 2026. Calendar 2 moves the start back to 1 June 2024 and calendar
    // 3 moves the end on to 31 March 2027, so neither limit belongs to calendar 1.
    exec(calendarDay(EncodeDate(2024, 6, 1), 2));
    exec(calendarDay(EncodeDate(2027, 3, 31), 3));
    // Starts on the day right after the last calendar day, the nearest date that must be refused.
    const Answer after =
        submit(kProva, changed(periodPayload(), {{8, date(2027, 4, 1)}, {9, date(2027, 4, 14)}}));
    EXPECT_EQ(after.message,
              QStringLiteral("La fecha inicial de disfrute (01/04/2027) está fuera del calendario "
                             "de la empresa 1, que va del 01/06/2024 al 31/03/2027."));
    // 1 March 2027 has no row in any calendar and lies after the end of calendar 1. It is accepted
    // because only the earliest and latest days count. The refusal before it took no days, so the
    // period's 10 are still pending.
    const Answer inside =
        submit(kProva, changed(periodPayload(), {{8, date(2027, 3, 1)}, {9, date(2027, 3, 12)}}));
    EXPECT_EQ(inside.code, 0) << inside.message.toStdString();
}

// Without a calendar no first day can lie in it.
TEST_P(VacationFunctionsTest, ACompanyWithoutCalendarSchedulesNothing)
{
    exec(QStringLiteral("DELETE FROM GN_CALEN"));
    // Read after the delete, although state() does not count calendar rows; what has to stay the
    // same is the vacations, periods and days taken.
    const QString before = state();
    // Both functions are tried, with payloads that are stored when the calendar exists, so its
    // absence alone explains the refusal.
    for (const auto& [function, payload] :
         {std::pair{kProva, periodPayload()}, std::pair{kAplva, deferralPayload()}}) {
        SCOPED_TRACE(function.toStdString());
        const Answer answer = submit(function, payload);
        EXPECT_EQ(answer.code, 1);
        EXPECT_EQ(
            answer.message,
            QStringLiteral("La empresa 1 no tiene calendario: no se pueden programar vacaciones."));
        EXPECT_EQ(state(), before);
    }
}

// A refusal the rows decided proved the connection alive: it costs the
// requests of the stored schedule less its two writes, and no check of the
// connection after it.
TEST_P(VacationFunctionsTest, ARefusalSendsTheServerNothingBeyondTheSchedulesOwnStatements)
{
    if (dialect() == appserver::Dialect::Sqlite)
        GTEST_SKIP() << "SQLite has no server to send requests to";
    const Relayed relayed = relayedServer();
    // The result is empty when the relay could not listen, and the server would then be a null
    // pointer.
    ASSERT_TRUE(relayed.server);
    // The first schedule prepares the statements the others reuse.
    ASSERT_EQ(submitTo(*relayed.server, kProva, periodPayload()).code, 0);
    const rtl::Variant third = changed(periodPayload(), {{3, rtl::Variant(3.0)},
                                                         {5, date(2023, 7, 1)},
                                                         {6, date(2024, 6, 30)},
                                                         {7, rtl::Variant(15.0)},
                                                         {8, date(2025, 12, 1)},
                                                         {9, date(2025, 12, 19)}});
    const auto requestsOf = [&] {
        // The counter runs on over the whole connection, so one call's cost is the difference
        // between the readings before and after it.
        const int before = relayed.counter->requests();
        const Answer answer = submitTo(*relayed.server, kProva, third);
        return std::pair(answer.code, relayed.counter->requests() - before);
    };
    // The same payload is sent twice. The first call schedules period 3; the second finds it
    // already scheduled and is refused, so the two calls differ in their outcome and not in their
    // input.
    const auto [storedCode, stored] = requestsOf();
    ASSERT_EQ(storedCode, 0);
    const auto [refusedCode, refused] = requestsOf();
    ASSERT_EQ(refusedCode, 1);
    // The two requests less are the writes: the vacation row and the days taken. A larger number
    // would mean that the refusal was followed by something more, such as a check of the
    // connection.
    EXPECT_EQ(refused, stored - 2);
}

TEST_P(VacationFunctionsTest, TwoClientsSendingThePeriodAtOnceStoreItOnce)
{
    if (dialect() == appserver::Dialect::Sqlite)
        GTEST_SKIP() << "SQLite serves one writer at a time; the race needs a server";
    // The same period offered under each of the employee's contracts, sent
    // by two clients with their own connections at the same moment.
    for (int sec : {2, 3}) {
        SCOPED_TRACE(sec);
        // Made anew in each round for exactly two threads; neither goes past it until the other
        // has arrived.
        std::barrier start(2);
        // Each thread writes only its own element, and the test reads them after both joins, so no
        // lock is needed.
        std::array<Answer, 2> answers;
        const auto client = [&](int i) {
            {
                // A Qt SQL connection may be used only in the thread that made it, so each client
                // opens its own here. The inner block destroys the server before the thread ends.
                appserver::MNmPvacaServer server(openConnection());
                rtl::Variant payload = periodPayload();
                // Different contracts, so a rule that looked at the contract as well as the period
                // would let both through.
                payload.setAt(2,
                              rtl::Variant(i == 0 ? QStringLiteral("C-1") : QStringLiteral("C-2")));
                payload.setAt(3, rtl::Variant(static_cast<double>(sec)));
                // Gives the accrual dates that SetUp() stored for this sequence: 2 starts on 1
                // July 2022 and 3 on 1 July 2023.
                payload.setAt(5, rtl::Variant::FromDate(EncodeDate(2020 + sec, 7, 1)));
                payload.setAt(6, rtl::Variant::FromDate(EncodeDate(2021 + sec, 6, 30)));
                // The sequence also serves as the month, so the rounds use 2 to 13 February and 2
                // to 13 March 2026 and do not overlap each other. Both clients of a round send the
                // same dates, yet the refusal must name the period and not the overlap.
                payload.setAt(8, rtl::Variant::FromDate(EncodeDate(2026, sec, 2)));
                payload.setAt(9, rtl::Variant::FromDate(EncodeDate(2026, sec, 13)));
                // Waits only when the connection and the payload are ready, so the two calls start
                // as close together as possible.
                start.arrive_and_wait();
                answers[i] = submitTo(server, kProva, payload);
            }
        };
        std::thread first(client, 0);
        std::thread second(client, 1);
        first.join();
        second.join();
        // One must store (0) and the other be refused (1). Which of them wins is left to the race.
        EXPECT_EQ(answers[0].code + answers[1].code, 1)
            << answers[0].message.toStdString() << " / " << answers[1].message.toStdString();
        const Answer& refused = answers[0].code == 1 ? answers[0] : answers[1];
        EXPECT_EQ(refused.message,
                  QStringLiteral("El período %1 ya tiene vacaciones programadas.").arg(sec));
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM NM_PROVA WHERE SEC_EMPL = %1").arg(sec))
                .toInt(),
            1);
        // The 10 days must be added once, whichever contract wins: period 2 goes from 5 to 15 and
        // period 3 from 0 to 10. Adding them twice would give 25 and 20.
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT DIA_TOMT FROM NM_VACAC WHERE SEC_EMPL = %1").arg(sec))
                .toDouble(),
            sec == 2 ? 15 : 10);
    }
}

MORVAT_INSTANTIATE_BACKENDS(VacationFunctionsTest);

}  // namespace
