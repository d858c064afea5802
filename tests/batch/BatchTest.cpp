// morvat-pvaca run as a process on the scenario company, on each engine: the
// listed work table, what the server stored, the end messages, the exit
// statuses, the error report and the refusals of bad input.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "direct/ConnectionSpec.h"
#include "module/UNmPvaca/Scenario.h"
#include "support/BackendTest.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::Backend;

// The status stays -1, which the tests expect of no run, when the program does not start, crashes
// or runs out of time; `out` and `err` are then empty as well.
struct Result {
    int status = -1;
    QString out;
    QString err;
};

QString iso(const QDate& day)
{
    return day.toString(u"yyyy-MM-dd"_s);
}

// The scenario's work table as loaded today, in table order (the reverse of
// the making order). Projected rows run yearly after each employee's latest
// period up to the current year; start and payment dates are today.
QStringList expectedList()
{
    // The expected rows follow the clock, not a fixed day: the current year sets how many
    // projected rows there are, and today's date stands in two columns of each row.
    const QDate today = QDate::currentDate();
    const QString t = iso(today);
    const int year = today.year();
    // The fragment brings its own leading and trailing comma, since row() puts none around it. The
    // quotes and the space before the closing one are part of the expected text.
    const QString ana = uR"(,101,"ANA MARÍA DE LOS ÁNGELES ",PEREIRA,C-101,)"_s;
    QStringList made;
    // Joins one line in the header's column order. `rest` fills two columns, PER_DISF and
    // DIA_PEND, so "2,0.6" means 2 and 0.6; today's date goes in on both sides of `apla`, as
    // FEC_INDI and FEC_PAGO.
    auto row = [&](const QString& sec, const QString& est, const QDate& from, const QDate& to,
                   const QString& employee, const QString& rest, const QString& apla,
                   const QString& tipDias) {
        made << sec + u',' + est + u",N,"_s + iso(from) + u',' + iso(to) + employee + rest + u',' +
                    t + u',' + apla + u',' + t + u',' + tipDias;
    };
    // Adds year-long periods, each starting the day after the one before, until one ends in the
    // current year. With `last` 2017-12-31 and the year 2020 that makes three rows, ending in
    // 2018, 2019 and 2020. They share one SEC_EMPL, so only their dates tell them apart.
    auto yearly = [&](const QDate& last, const QString& sec, const QString& employee,
                      const QString& perDisf) {
        for (QDate end = last; end.year() < year;) {
            const QDate from = end.addDays(1);
            // The end is counted from the first day, not by adding a year to the old end, so leap
            // years come out right: after 2019-02-28 the period is 2019-03-01 to 2020-02-29, where
            // adding a year would give 2020-02-28.
            const QDate to = from.addYears(1).addDays(-1);
            row(sec, u"C"_s, from, to, employee, perDisf + u",15"_s, u"0"_s, QString());
            end = to;
        }
    };
    row(u"2"_s, u"I"_s, {2016, 1, 1}, {2016, 12, 31}, ana, u"2,5"_s, u"2"_s, u"H"_s);
    row(u"2"_s, u"C"_s, {2016, 1, 1}, {2016, 12, 31}, ana, u"2,0.6"_s, u"0"_s, u"N"_s);
    row(u"3"_s, u"C"_s, {2017, 1, 1}, {2017, 12, 31}, ana, u"3,1.5"_s, u"0"_s, u"N"_s);
    yearly({2017, 12, 31}, u"4"_s, ana, u"4"_s);
    // Employee 102 has two contracts, and each gets the full set of rows. C-102B is made last, so
    // it comes first once the order is turned round.
    for (const QString& contract : {u"C-102A"_s, u"C-102B"_s}) {
        const QString bruno = u",102,BRUNO,CASAS,"_s + contract + u',';
        row(u"4"_s, u"C"_s, {2018, 1, 1}, {2018, 12, 31}, bruno, u"2,5"_s, u"0"_s, u"N"_s);
        yearly({2018, 12, 31}, u"5"_s, bruno, u"3"_s);
    }
    // The name and the surname are empty but keep their commas; without them the contract would
    // slip into the name's column.
    const QString nobody = u",103,,,C-103,"_s;
    row(u"1"_s, u"C"_s, {2018, 3, 1}, {2019, 2, 28}, nobody, u"1,15"_s, u"0"_s, u"N"_s);
    yearly({2019, 2, 28}, u"2"_s, nobody, u"2"_s);

    QStringList lines{
        u"SEC_EMPL,EST_VACA,PRO_CESA,FEC_DESD,FEC_HAST,COD_EMPL,NOM_EMPL,APE_EMPL,NRO_CONT,"
        u"PER_DISF,DIA_PEND,FEC_INDI,SEC_APLA,FEC_PAGO,TIP_DIAS"_s};
    // The header stays on top; only the rows are reversed.
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        lines << *it;
    return lines;
}

// NOTE is a column beyond the four that make the key, and its first value holds a quoted comma, so
// a reader that split on bare commas would go wrong. The first two rows match loaded ones; the
// last matches none. Only C-102A of employee 102's two contracts is asked for.
const QString kProcessFile =
    u"COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA,NOTE\n"
    u"101,C-101,2,2,\"the I deferral, 5 days\"\n"
    u"102,C-102A,4,0,\n"
    u"999,C-999,1,0,no such row\n"_s;

// Each test starts from a freshly written scenario and an empty directory. The command runs as a
// separate process in that directory, while the fixture's own connection, m_sql, looks at the
// database from outside to see what was really stored.
class BatchTest : public morvat::testing::BackendTest {
protected:
    void prepare() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // This connection is opened under a name of its own, which TearDown needs to remove it
        // from Qt's list before the next test opens it again.
        m_sql = direct::ConnectionSpec::parse(testDatabase().alias(), {}, testDatabase().user(),
                                              testDatabase().password())
                    .open(u"batch-test"_s);
        morvat::testing::WriteScenario(m_sql);
    }

    void TearDown() override
    {
        // The name is taken first, because the handle forgets it when reset, and the handle is
        // reset before the removal, because Qt warns of a connection still in use while a copy
        // lives. The name is empty when prepare() stopped before opening.
        const QString name = m_sql.connectionName();
        m_sql = QSqlDatabase();
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The file is flushed and closed when `file` goes out of scope, so the command sees all of the
    // text. A failed open is recorded as a failure but returns from this helper only; the calling
    // test goes on.
    void write(const QString& name, const QString& text) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    // A file that cannot be opened reads as empty text, the same as an empty one. Tests that care
    // whether a file is there ask QFile::exists instead.
    QString read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The command on the test's database for company 7, with `arguments` after.
    Result run(const QStringList& arguments, const QString& alias = {}) const
    {
        // An empty alias stands for the test's own database, which lets the tables of cases leave
        // it out.
        return runExactly(QStringList{u"--db"_s, alias.isEmpty() ? testDatabase().alias() : alias,
                                      u"--user"_s, user(), u"--company"_s, u"7"_s} +
                          arguments);
    }

    // On PostgreSQL the session's user is the database login.
    QString user() const
    {
        return testDatabase().user().isEmpty() ? u"clerk"_s : testDatabase().user();
    }

    // The command with `arguments` alone, the variables `unset` removed.
    Result runExactly(const QStringList& arguments, const QStringList& unset = {}) const
    {
        // The password travels in the environment, not among the arguments. The removals come
        // after the insertion, so a name in `unset` wins over it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"MORVAT_PASSWORD"_s, testDatabase().password());
        for (const QString& name : unset)
            environment.remove(name);
        QProcess process;
        process.setProcessEnvironment(environment);
        // Relative names in the arguments land in the temporary directory, where path() looks for
        // them, and messages can be compared with the bare file name.
        process.setWorkingDirectory(m_dir.path());
        // No shell stands between: each list element arrives as one argument, so "cod_empl <> 104"
        // needs no quoting and `<>` redirects nothing.
        process.start(QStringLiteral(MORVAT_PVACA), arguments);
        Result result;
        // waitForFinished is false both after two minutes and when the program could not start; a
        // crash shows in exitStatus. Each leaves the result at its -1. Output is collected during
        // the wait, so reading it afterwards gets it whole.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.status = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // NM_PROVA as "NRO_CONT SEC_EMPL/SEC_APLA EST_VACA FEC_INDI..FEC_FIDI DIA_DISF".
    QStringList stored() const
    {
        QSqlQuery query(m_sql);
        // An EXPECT, as an ASSERT cannot be used in a function that returns a value. If the query
        // fails the list comes back empty, with the failure already recorded.
        EXPECT_TRUE(
            query.exec(u"SELECT NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA, FEC_INDI, FEC_FIDI, "
                       u"DIA_DISF FROM NM_PROVA ORDER BY COD_EMPL, SEC_EMPL, SEC_APLA"_s));
        QStringList rows;
        while (query.next()) {
            // The date columns hold day numbers counted from this day: 43539 reads as 2019-03-15.
            // The cast drops a fraction, so a time of day would not shift the date.
            const QDate epoch(1899, 12, 30);
            // The contract is trimmed so that padding in the column does not count as a
            // difference, and the days go through a double so that a whole number prints without
            // decimals, 5.0 as "5".
            rows << u"%1 %2/%3 %4 %5..%6 %7"_s.arg(query.value(0).toString().trimmed())
                        .arg(query.value(1).toInt())
                        .arg(query.value(2).toInt())
                        .arg(query.value(3).toString())
                        .arg(iso(epoch.addDays(static_cast<qint64>(query.value(4).toDouble()))))
                        .arg(iso(epoch.addDays(static_cast<qint64>(query.value(5).toDouble()))))
                        .arg(query.value(6).toDouble());
        }
        return rows;
    }

    QTemporaryDir m_dir;
    QSqlDatabase m_sql;
};

TEST_P(BatchTest, ListsTheLoadedWorkTableAndTellsTheLogHasEntries)
{
    const Result result = run({u"--list"_s, u"list.csv"_s, u"--progress"_s});

    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    // Both sides are joined into one text so that a failure shows a line-by-line difference. Empty
    // parts are skipped, which lets the last line end in a newline.
    EXPECT_EQ(read(u"list.csv"_s).split(u'\n', Qt::SkipEmptyParts).join(u'\n').toStdString(),
              expectedList().join(u'\n').toStdString());
    // Standard output is compared whole: the progress bar goes to the error stream and must not
    // mix with the messages.
    EXPECT_EQ(result.out, u"Morvat\nProceso de Cargue Terminado con Errores\n\n"_s);
    // The bar followed the six contracts to the end.
    EXPECT_TRUE(result.err.contains(u"6/6"_s)) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(u"Cargando contratos..."_s)) << result.err.toStdString();
    // Loading and listing alone must store nothing; only --process sends rows.
    EXPECT_TRUE(stored().isEmpty());
}

TEST_P(BatchTest, ProcessesTheRowsOfAFileFromTheStartDayAndNothingTwice)
{
    write(u"rows.csv"_s, kProcessFile);
    // Leaving out employee 104 is what turns the load's message from "con Errores", as in the
    // listing test, to "Exitosamente". None of the expected rows is theirs, so the count of rows
    // stays the same.
    const QStringList arguments{u"--where"_s,  u"cod_empl <> 104"_s, u"--process"_s,
                                u"rows.csv"_s, u"--start"_s,         u"2019-03-15"_s,
                                u"--report"_s, u"errores.txt"_s};

    const Result first = run(arguments);

    // The row no loaded row matches is told, and the status says so.
    EXPECT_EQ(first.status, 1) << first.err.toStdString();
    EXPECT_EQ(first.err,
              u"morvat-pvaca: rows.csv, línea 4: ninguna fila cargada tiene COD_EMPL "
              u"999, NRO_CONT 'C-999', SEC_EMPL 1, SEC_APLA 0\n"_s);
    // Five days from Friday 2019-03-15 are the 15th and the 18th to the 21st: the weekend
    // lengthens the span to seven dates but is not counted in DIA_DISF.
    EXPECT_EQ(stored(), (QStringList{
                            u"C-101 2/2 I 2019-03-15..2019-03-21 5"_s,
                            u"C-102A 4/0 C 2019-03-15..2019-03-21 5"_s,
                        }));
    const QStringList out = first.out.split(u'\n');
    // An ASSERT, because the checks below index into the list and must not run past its end.
    ASSERT_GE(out.size(), 9) << first.out.toStdString();
    EXPECT_EQ(out[1], u"Proceso de Cargue Terminado Exitosamente"_s);
    EXPECT_EQ(out[3], u"Programación de Vacaciones Aplazadas/Causadas"_s);
    EXPECT_TRUE(out[4].startsWith(u"Tiempo Total de Liquidación: "_s)) << out[4].toStdString();
    // The header is taken off. The message counts the whole loaded table, not the file's rows, so
    // it names all of these although two were sent.
    const int rows = static_cast<int>(expectedList().size()) - 1;
    EXPECT_EQ(out[5], u"Registros procesados: %1 de %1"_s.arg(rows));
    EXPECT_EQ(out[6], u"Proceso Terminado Exitosamente."_s);
    EXPECT_TRUE(read(u"errores.txt"_s).contains(u"Reporte de Errores de MNmPvaca"_s));

    const Result second = run(arguments + QStringList{u"--list"_s, u"again.csv"_s});

    // The server took the days: the deferral and employee 102's period (for
    // both of its contracts) load no more, so the file matches nothing, and
    // nothing is sent twice.
    EXPECT_EQ(second.status, 2) << second.err.toStdString();
    // Three loaded rows are gone, the deferral of 101 and the 2018 period under each of 102's
    // contracts, and one line is added for the header: 20 rows before would give 18 newlines now.
    EXPECT_EQ(read(u"again.csv"_s).count(u'\n'), rows - 3 + 1);
    for (const QString& line :
         {u"línea 2: ninguna fila cargada tiene COD_EMPL 101"_s,
          u"línea 3: ninguna fila cargada tiene COD_EMPL 102"_s,
          u"línea 4: ninguna fila cargada tiene COD_EMPL 999"_s, u"Ninguna fila de rows.csv"_s}) {
        EXPECT_TRUE(second.err.contains(line)) << second.err.toStdString();
    }
    EXPECT_FALSE(second.out.contains(u"Registros procesados"_s)) << second.out.toStdString();
    // Still the two rows of the first run, so the second added none.
    EXPECT_EQ(stored().size(), 2);
}

// The words of the text's line that holds `start`, after it.
QStringList wordsAfter(const QString& text, const QString& start)
{
    // Only the first line that holds `start` counts. When no line does, the marker below comes
    // back, so that a missing line is not taken for a line with nothing after the name, which
    // gives an empty list.
    for (const QString& line : text.split(u'\n')) {
        if (const qsizetype at = line.indexOf(start); at >= 0)
            return line.mid(at + start.size()).split(u' ', Qt::SkipEmptyParts);
    }
    return {u"(no line)"_s};
}

TEST_P(BatchTest, TheCalendarAfterTheRunShowsWhatItStored)
{
    write(u"rows.csv"_s, kProcessFile);
    const Result result = run({u"--where"_s, u"cod_empl <> 104"_s, u"--process"_s, u"rows.csv"_s,
                               u"--start"_s, u"2019-03-15"_s, u"--calendar"_s, u"calendario.txt"_s,
                               u"--from"_s, u"2019-03-01"_s, u"--to"_s, u"2019-03-31"_s});

    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    ASSERT_EQ(stored().size(), 2);
    const QString calendar = read(u"calendario.txt"_s);
    EXPECT_TRUE(calendar.contains(u"Del 01/03/2019 al 31/03/2019"_s)) << calendar.toStdString();
    // Both stored from Friday the 15th to Thursday the 21st, the weekend
    // between shaded and not counted.
    const QStringList week(7, u"V"_s);
    EXPECT_EQ(wordsAfter(calendar, u"CASAS, BRUNO"_s), week) << calendar.toStdString();
    // An empty list here means that the employee has a line without marks; a missing line would
    // give the marker and fail.
    EXPECT_EQ(wordsAfter(calendar, u"ESTRADA, DIANA"_s), QStringList());
    // Two people are away on each of the five working days. The weekend adds no number, which is
    // why there are five and not seven as in the rows above.
    EXPECT_EQ(wordsAfter(calendar, u"Ausentes"_s), QStringList(5, u"2"_s));

    // This run has neither --process nor a range of days: the calendar can be asked for by itself.
    // The file's suffix chooses the format, and the signature in the first bytes shows that it is
    // a PDF and not text under that name.
    const Result pdf = run({u"--calendar"_s, u"calendario.pdf"_s});
    EXPECT_EQ(pdf.status, 1) << pdf.err.toStdString();
    QFile file(path(u"calendario.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

TEST_P(BatchTest, AFileRowOfSeveralLoadedPeriodsIsToldApartByItsFirstDayOrLeft)
{
    // Employee 101's projected periods share their key; the first row names
    // none of them, the second one, the third a day none starts on.
    write(u"rows.csv"_s,
          u"NOTE,COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA,FEC_DESD\n"
          u"\"which\none?\",101,C-101,4,0,\n"
          u",101,C-101,4,0,2019-01-01\n"
          u",102,C-102A,4,0,2017-01-01\n"_s);

    const Result result = run({u"--where"_s, u"cod_empl <> 104"_s, u"--process"_s, u"rows.csv"_s,
                               u"--start"_s, u"2019-03-15"_s});

    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    const QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
    // The projected rows of 101 end in 2018 and in each year up to the current one: three of them
    // in 2020.
    const int periods = QDate::currentDate().year() - 2017;
    EXPECT_EQ(lines, (QStringList{
                         u"morvat-pvaca: rows.csv, línea 2: COD_EMPL 101, NRO_CONT 'C-101', "
                         u"SEC_EMPL 4, SEC_APLA 0 está en %1 filas cargadas (períodos "
                         u"distintos); indique FEC_DESD para elegir una"_s.arg(periods),
                         u"morvat-pvaca: rows.csv, línea 5: ninguna fila cargada tiene COD_EMPL "
                         u"102, NRO_CONT 'C-102A', SEC_EMPL 4, SEC_APLA 0, FEC_DESD 2017-01-01"_s,
                     }));
    const QStringList scheduled = stored();
    // The rows that were refused do not hold back the one that FEC_DESD singled out. Only the
    // start of its text is compared, which leaves the end day and the number of days open.
    ASSERT_EQ(scheduled.size(), 1);
    EXPECT_TRUE(scheduled[0].startsWith(u"C-101 4/0 C 2019-03-15.."_s))
        << scheduled[0].toStdString();
}

TEST_P(BatchTest, ARunThatStopsAtARowEndsWithStatusTwoAndItsMessage)
{
    // C-103's group has no vacation calendar.
    const Result result = run({u"--process"_s, u"all"_s, u"--start"_s, u"2019-03-15"_s, u"--pay"_s,
                               u"2019-03-29"_s, u"--report"_s, u"errores.pdf"_s});

    // Status 2 is for a run that could not do its work, against 1 for one that finished with
    // something to tell, as in the tests above.
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.contains(
        u"No Existe Calendario de Vacaciones Asignado A Grupo de Prototipos!!!"_s))
        << result.err.toStdString();
    // What the load logged is still reported.
    QFile report(path(u"errores.pdf"_s));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.read(5) == "%PDF-");
    // C-103's rows, made last, come first in the table: nothing was sent.
    EXPECT_TRUE(stored().isEmpty());
}

TEST_P(BatchTest, RefusesBadInputWithOneLineAndWritesNothing)
{
    // The first file lacks the SEC_APLA column of the key; the second opens a quote that it does
    // not close before the end.
    write(u"bad.csv"_s, u"COD_EMPL,NRO_CONT,SEC_EMPL\n101,C-101,2\n"_s);
    write(u"quote.csv"_s, u"COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA\n101,\"C-101,2,2\n"_s);
    // An empty `alias` runs the case on the test's own database.
    struct Case {
        QStringList arguments;
        QString alias;
        QString named;  // what the message must name
    };
    // Where a case has two --where clauses, the message must name the second, so a good first
    // clause does not hide a bad later one. Some dates are well formed but out of range, such as
    // 1899-12-31 and 2201-01-01. /dev/zero has no end, so reading it to the last byte would not
    // finish. The last case has no bad option, only a database file that does not exist.
    const QList<Case> cases{
        {{u"--where"_s, u"cod_emplx = 101"_s}, {}, u"cod_emplx"_s},
        {{u"--where"_s, u"cod_empl ~ 101"_s}, {}, u"~"_s},
        {{u"--where"_s, u"nro_cont > abc"_s, u"--where"_s, u"cod_empl contains 1"_s},
         {},
         u"cod_empl"_s},
        {{u"--where"_s, u"fec_ingr = 2019-02-30"_s}, {}, u"2019-02-30"_s},
        {{u"--process"_s, u"all"_s, u"--start"_s, u"15/03/2019"_s}, {}, u"15/03/2019"_s},
        {{u"--process"_s, u"all"_s, u"--start"_s, u"0207-01-11"_s}, {}, u"0207-01-11"_s},
        {{u"--process"_s, u"all"_s, u"--start"_s, u"1899-12-31"_s}, {}, u"1899-12-31"_s},
        {{u"--process"_s, u"all"_s, u"--pay"_s, u"2201-01-01"_s}, {}, u"2201-01-01"_s},
        {{u"--process"_s, u"/dev/zero"_s}, {}, u"/dev/zero"_s},
        {{u"--process"_s, u"missing.csv"_s}, {}, u"missing.csv"_s},
        {{u"--process"_s, u"bad.csv"_s}, {}, u"SEC_APLA"_s},
        {{u"--process"_s, u"quote.csv"_s}, {}, u"quote.csv"_s},
        {{u"--report"_s, u"errores.doc"_s}, {}, u"errores.doc"_s},
        {{u"--calendar"_s, u"calendario.doc"_s}, {}, u"calendario.doc"_s},
        {{u"--calendar"_s, u"c.txt"_s, u"--from"_s, u"2019-03-01"_s}, {}, u"van juntos"_s},
        {{u"--from"_s, u"2019-03-01"_s, u"--to"_s, u"2019-03-31"_s}, {}, u"--calendar"_s},
        {{u"--calendar"_s, u"c.txt"_s, u"--from"_s, u"2019-03-31"_s, u"--to"_s, u"2019-03-01"_s},
         {},
         u"--to es anterior a --from"_s},
        {{u"--calendar"_s, u"c.txt"_s, u"--from"_s, u"2019-02-30"_s, u"--to"_s, u"2019-03-01"_s},
         {},
         u"2019-02-30"_s},
        {{}, path(u"nowhere.sqlite"_s), u"nowhere.sqlite"_s},
    };
    for (const Case& c : cases) {
        // Each case also asks for a list, which gives the command something to write: if the file
        // is there afterwards, the refusal came too late.
        const Result result = run(QStringList{u"--list"_s, u"list.csv"_s} + c.arguments, c.alias);
        const std::string name = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_TRUE(result.out.isEmpty()) << name << ": " << result.out.toStdString();
        const QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
        // An ASSERT, since lines[0] is read next. It also keeps the refusal to a single line,
        // without a second message following from the first.
        ASSERT_EQ(lines.size(), 1) << name << ": " << result.err.toStdString();
        EXPECT_TRUE(lines[0].contains(c.named)) << name << ": " << lines[0].toStdString();
        EXPECT_FALSE(QFile::exists(path(u"list.csv"_s))) << name;
    }
    // SQLite by default creates a file that it is told to open and does not find, so a mistyped
    // name must be caught before that.
    EXPECT_FALSE(QFile::exists(path(u"nowhere.sqlite"_s)));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_P(BatchTest, WithoutUserOptionTheUriUserOrTheAccountLogsIn)
{
    // Without --user, and with these variables gone from the environment, the name can come only
    // from what the test's title says: the database URI or the account the process runs under.
    const Result result = runExactly(
        {u"--db"_s, testDatabase().alias(), u"--company"_s, u"7"_s, u"--list"_s, u"list.csv"_s},
        {u"USER"_s, u"LOGNAME"_s, u"MORVAT_USER"_s});

    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    // Each line ends in a newline, so their number equals the size of the expected list, header
    // included.
    EXPECT_EQ(read(u"list.csv"_s).count(u'\n'), expectedList().size()) << result.err.toStdString();
}

TEST_P(BatchTest, ACompanyTheDatabaseDoesNotHoldIsRefusedBeforeAnythingIsWritten)
{
    // The scenario's company is 7. These two numbers are well formed, so only a look into the
    // database can refuse them, and it has to happen before the list is written.
    for (const QString& company : {u"0"_s, u"9"_s}) {
        const Result result = runExactly({u"--db"_s, testDatabase().alias(), u"--user"_s, user(),
                                          u"--company"_s, company, u"--list"_s, u"list.csv"_s});
        EXPECT_EQ(result.status, 2) << company.toStdString();
        EXPECT_EQ(result.err,
                  u"morvat-pvaca: No existe la empresa %1 en la base de datos.\n"_s.arg(company));
        EXPECT_FALSE(QFile::exists(path(u"list.csv"_s)));
    }
}

TEST_P(BatchTest, ADatabaseThatCannotBeOpenedIsRefused)
{
    const QString alias =
        GetParam() == Backend::Sqlite
            ? path(u"not-a-database.sqlite"_s)
            : testDatabase().alias().section(u'/', 0, -2) + u"/morvat_no_such_db"_s;
    // Here the SQLite file exists but holds plain text, so the refusal comes from its content and
    // not from its absence, as it does among the bad-input cases.
    if (GetParam() == Backend::Sqlite)
        write(u"not-a-database.sqlite"_s, u"this is no database"_s);

    const Result result = run({u"--list"_s, u"list.csv"_s}, alias);

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.split(u'\n', Qt::SkipEmptyParts).size(), 1) << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(u"list.csv"_s)));
}

TEST_P(BatchTest, AnOutputOverTheDatabaseOrAnotherOutputIsRefusedBeforeLoading)
{
    struct Case {
        QStringList arguments;
        QString named;
    };
    // These two clashes between outputs are tried on both engines; the ones over the database
    // itself need a database that is a file, and are added below for SQLite.
    QList<Case> cases{
        {{u"--list"_s, u"e.txt"_s, u"--report"_s, u"e.txt"_s}, u"es el mismo archivo que --list"_s},
        {{u"--report"_s, u"e.txt"_s, u"--calendar"_s, u"e.txt"_s},
         u"es el mismo archivo que --report"_s}};
    const QString database = testDatabase().alias();
    // On SQLite the alias is the path of the file. On the other engine nothing opens under that
    // name, so both readings are empty and the comparison at the end says nothing there.
    auto contents = [&] {
        QFile file(database);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    if (GetParam() == Backend::Sqlite) {
        // Any name leads there, whatever its suffix.
        ASSERT_TRUE(QFile::link(database, path(u"nominas.txt"_s)));
        const QString kept = u"es un archivo de la base de datos"_s;
        // The database is given by its own path, through the link, and by the name SQLite uses for
        // its rollback journal, which belongs to the database just as much.
        cases += {{{u"--list"_s, database}, kept},
                  {{u"--list"_s, u"nominas.txt"_s}, kept},
                  {{u"--report"_s, u"nominas.txt"_s}, kept},
                  {{u"--list"_s, database + u"-journal"_s}, kept}};
    }
    const QByteArray before = contents();

    for (const Case& c : cases) {
        const std::string name = c.arguments.join(u' ').toStdString();
        // With --process all, a run that was not refused would go on to send rows, and the check
        // of the stored ones at the end would show it.
        const Result result = run(c.arguments + QStringList{u"--process"_s, u"all"_s});
        EXPECT_EQ(result.status, 2) << name;
        const QStringList lines = result.err.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << name << ": " << result.err.toStdString();
        EXPECT_TRUE(lines[0].contains(c.named)) << name << ": " << lines[0].toStdString();
    }
    EXPECT_EQ(contents(), before);
    EXPECT_FALSE(QFile::exists(database + u"-journal"_s));
    EXPECT_FALSE(QFile::exists(path(u"e.txt"_s)));
    EXPECT_TRUE(stored().isEmpty());
}

TEST_P(BatchTest, AListIntoAFifoIsWrittenThereAndTheFifoStays)
{
    const QByteArray fifo = QFile::encodeName(path(u"lista"_s));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Opened for reading first, so the command's open to write does not wait.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    // Nobody reads while the command runs, so the list has to fit in the pipe's buffer or the
    // command would wait until the time limit. The reader stays open meanwhile, which keeps the
    // data there after the writer closes.
    const Result result = run({u"--list"_s, u"lista"_s});

    EXPECT_EQ(result.status, 1) << result.err.toStdString();
    QByteArray listed(1 << 16, '\0');
    const ssize_t size = ::read(reader, listed.data(), listed.size());
    ::close(reader);
    // read gives -1 on an error and 0 when nothing was written; either must stop the test before
    // truncate uses the size.
    ASSERT_GT(size, 0);
    listed.truncate(size);
    EXPECT_EQ(QString::fromUtf8(listed).split(u'\n', Qt::SkipEmptyParts), expectedList());
    struct stat status {};
    // lstat looks at the name itself. Writing a temporary file and renaming it over the target
    // would leave a regular file here in place of the FIFO.
    ASSERT_EQ(::lstat(fifo.constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_P(BatchTest, AnotherProgramsDatabaseOrAnEmptyFileIsLeftAsItWas)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "a file of its own; the schema test refuses such databases on both engines";
    QString connection;
    {
        // The handle and the queries live in this inner block so that they are gone before
        // removeDatabase is called; only the connection's name is carried out.
        QSqlDatabase other =
            direct::ConnectionSpec::parse(path(u"agenda.sqlite"_s)).open(u"otro-programa"_s);
        connection = other.connectionName();
        ASSERT_TRUE(QSqlQuery(other).exec(u"CREATE TABLE contactos (nombre TEXT)"_s));
        ASSERT_TRUE(QSqlQuery(other).exec(u"INSERT INTO contactos VALUES ('Ana')"_s));
        other.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // SQLite takes a file of zero bytes for a valid, empty database, so opening it succeeds and
    // the refusal has to come from finding none of the expected content.
    write(u"vacia.sqlite"_s, {});

    // A file that cannot be opened gives a word and not empty bytes; otherwise the empty file, if
    // it were deleted, would still compare equal to what it was.
    auto bytes = [&](const QString& name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    };
    for (const QString& name : {u"agenda.sqlite"_s, u"vacia.sqlite"_s}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray before = bytes(name);
        const Result result = run({u"--list"_s, u"list.csv"_s}, path(name));

        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err.split(u'\n', Qt::SkipEmptyParts).size(), 1)
            << result.err.toStdString();
        EXPECT_EQ(bytes(name), before);
        // A write-ahead log left beside the file would show that the command had begun to work on
        // a database that is not its own.
        EXPECT_FALSE(QFile::exists(path(name + u"-wal"_s)));
        EXPECT_FALSE(QFile::exists(path(u"list.csv"_s)));
    }
}

// A plain TEST outside the fixture: help needs no database, user or company, and so runs once and
// not per engine.
TEST(BatchHelp, DescribesEveryOption)
{
    QProcess process;
    process.start(QStringLiteral(MORVAT_PVACA), {u"--help"_s});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // This list is kept by hand, so a new option has to be added here too for its help text to be
    // checked.
    for (const char* option :
         {"--db", "--server", "--user", "--company", "--where", "--list", "--process", "--start",
          "--pay", "--report", "--calendar", "--from", "--to", "--progress"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
}

// The TEST_P bodies above run only through this instantiation, which supplies the engine that
// GetParam() returns.
MORVAT_INSTANTIATE_BACKENDS(BatchTest);

}  // namespace
