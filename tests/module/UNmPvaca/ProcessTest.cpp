// The clerk's whole job on the scenario company, on each engine: company,
// query by example, the loaded rows, marks and dates in the grid, the run,
// what the server stored, the closing messages and the error report.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "FormHarness.h"
#include "Scenario.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMorvatOPR/TMvNavegador.h"
#include "report/PdfExport.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "support/BackendTest.h"
#include "vcl/BitButton.h"
#include "vcl/DBGrid.h"
#include "vcl/Label.h"

using UNmPvaca::TFrmNmPvaca;

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::Backend;
using morvat::testing::FormHarness;

// The columns of kLoaded, in the same order. Both lists must change together, because the loading
// test compares them cell by cell.
const QStringList kShown{u"NRO_CONT"_s, u"EST_VACA"_s, u"SEC_EMPL"_s, u"PER_DISF"_s,
                         u"FEC_DESD"_s, u"FEC_HAST"_s, u"DIA_PEND"_s, u"SEC_APLA"_s,
                         u"TIP_DIAS"_s, u"NOM_EMPL"_s, u"PRO_CESA"_s, u"FEC_INDI"_s};

// The scenario's work table after the query by example on 15 March 2019:
// the rows of a load in the reverse order of their making.
const QList<QStringList> kLoaded{
    {u"C-103"_s, u"C"_s, u"1"_s, u"1"_s, u"01/03/2018"_s, u"28/02/2019"_s, u"15"_s, u"0"_s, u"N"_s,
     u""_s, u"N"_s, u"15/03/2019"_s},
    {u"C-102B"_s, u"C"_s, u"5"_s, u"3"_s, u"01/01/2019"_s, u"31/12/2019"_s, u"15"_s, u"0"_s, u""_s,
     u"BRUNO"_s, u"N"_s, u"15/03/2019"_s},
    {u"C-102B"_s, u"C"_s, u"4"_s, u"2"_s, u"01/01/2018"_s, u"31/12/2018"_s, u"5"_s, u"0"_s, u"N"_s,
     u"BRUNO"_s, u"N"_s, u"15/03/2019"_s},
    {u"C-102A"_s, u"C"_s, u"5"_s, u"3"_s, u"01/01/2019"_s, u"31/12/2019"_s, u"15"_s, u"0"_s, u""_s,
     u"BRUNO"_s, u"N"_s, u"15/03/2019"_s},
    {u"C-102A"_s, u"C"_s, u"4"_s, u"2"_s, u"01/01/2018"_s, u"31/12/2018"_s, u"5"_s, u"0"_s, u"N"_s,
     u"BRUNO"_s, u"N"_s, u"15/03/2019"_s},
    {u"C-101"_s, u"C"_s, u"4"_s, u"4"_s, u"01/01/2019"_s, u"31/12/2019"_s, u"15"_s, u"0"_s, u""_s,
     u"ANA MARÍA DE LOS ÁNGELES "_s, u"N"_s, u"15/03/2019"_s},
    {u"C-101"_s, u"C"_s, u"4"_s, u"4"_s, u"01/01/2018"_s, u"31/12/2018"_s, u"15"_s, u"0"_s, u""_s,
     u"ANA MARÍA DE LOS ÁNGELES "_s, u"N"_s, u"15/03/2019"_s},
    {u"C-101"_s, u"C"_s, u"3"_s, u"3"_s, u"01/01/2017"_s, u"31/12/2017"_s, u"1,5"_s, u"0"_s, u"N"_s,
     u"ANA MARÍA DE LOS ÁNGELES "_s, u"N"_s, u"15/03/2019"_s},
    {u"C-101"_s, u"C"_s, u"2"_s, u"2"_s, u"01/01/2016"_s, u"31/12/2016"_s, u"0,6"_s, u"0"_s, u"N"_s,
     u"ANA MARÍA DE LOS ÁNGELES "_s, u"N"_s, u"15/03/2019"_s},
    {u"C-101"_s, u"I"_s, u"2"_s, u"2"_s, u"01/01/2016"_s, u"31/12/2016"_s, u"5"_s, u"2"_s, u"H"_s,
     u"ANA MARÍA DE LOS ÁNGELES "_s, u"N"_s, u"15/03/2019"_s},
};

// Compared whole with the logged entry, so the double space and the \r line breaks are part of the
// expected text.
const QString kFailedDeferral =
    u"El Registro en Aplazamiento de Vacaciones  no Tiene Tipo de Interrupción Asociado.\r"
    u"Empleado: 104\rSec. Empleado: 1\rSec. Aplazamiento: 1"_s;

// Rows as "a|b|c" lines, so a difference reads as text.
std::string lines(const QList<QStringList>& rows)
{
    // One line of text per row, so that a failed comparison points at the row that differs.
    QStringList all;
    for (const QStringList& row : rows)
        all << row.join(u'|');
    return all.join(u'\n').toStdString();
}

// These tests follow a run from the loaded rows to what the database holds afterwards. prepare()
// just opens the form; tests that need rows call load(), then mark or type into rows by their
// index from 0 and start the run with accept(). Results are read in three places: stored() for the
// database, logged() for the error log and dialogs() for the messages. A row with an error of its
// own is logged and the run goes on, whereas a missing group or calendar ends it with an exception
// dialog.
class VacationProcessTest : public morvat::testing::BackendTest {
protected:
    void prepare() override
    {
        m_harness = morvat::testing::ScenarioHarness(testDatabase());
        m_harness->open();
    }

    void load() { m_harness->queryByExample({FormHarness::equals(u"cod_empr"_s, u"7"_s)}); }

    // NM_PROVA as "NRO_CONT SEC_EMPL/SEC_APLA EST_VACA FEC_INDI..FEC_FIDI DIA_DISF".
    QStringList stored()
    {
        // Reads the table through SQL and not through the form, so it shows what really reached
        // the database.
        QSqlQuery query(m_harness->sql());
        // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. The
        // fixed order lets the tests compare whole lists.
        EXPECT_TRUE(
            query.exec(u"SELECT NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA, FEC_INDI, FEC_FIDI, "
                       u"DIA_DISF FROM NM_PROVA ORDER BY COD_EMPL, SEC_EMPL, SEC_APLA"_s));
        QStringList rows;
        while (query.next()) {
            // The dates are stored as numbers and turned into calendar dates here. Unlike the
            // grid's text, the days have a decimal point: 1.5 and not 1,5.
            rows << u"%1 %2/%3 %4 %5..%6 %7"_s.arg(query.value(0).toString().trimmed())
                        .arg(query.value(1).toInt())
                        .arg(query.value(2).toInt())
                        .arg(query.value(3).toString())
                        .arg(rtl::toQDate(query.value(4).toDouble()).toString(u"yyyy-MM-dd"_s))
                        .arg(rtl::toQDate(query.value(5).toDouble()).toString(u"yyyy-MM-dd"_s))
                        .arg(query.value(6).toDouble());
        }
        return rows;
    }

    TFrmNmPvaca& form() const { return m_harness->form(); }
    vcl::ScriptedDialogs& dialogs() const { return m_harness->dialogs(); }

    // The form is the clerk's again: commands and navigator on, statistics hidden.
    void expectUsable()
    {
        // Called after complete runs and after stopped ones, as an exception must not leave the
        // controls locked or the statistics showing.
        EXPECT_TRUE(form().MvDBQbe1->isEnabled());
        EXPECT_TRUE(form().BitBtnAcepta->isEnabled());
        EXPECT_TRUE(form().MvNTblVacaEmpl->isEnabled());
        EXPECT_FALSE(form().progresoVisible());
    }

    // Typed dates are read day first under these settings: 01/04/2019 is 1 April. Declared before
    // the harness so that it outlasts the form.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    std::unique_ptr<FormHarness> m_harness;
};

TEST_P(VacationProcessTest, LoadingListsEveryKindOfRowAndLogsTheBrokenContract)
{
    load();

    EXPECT_EQ(lines(m_harness->rows(kShown)), lines(kLoaded));
    // The broken contract of employee 104 gives one log entry and no row in the grid, and the load
    // still carries on to employee 105.
    EXPECT_EQ(m_harness->logged(), QStringList{kFailedDeferral});
    ASSERT_FALSE(dialogs().calls().isEmpty());
    // The closing message is the last call; checking back() leaves room for dialogs shown earlier
    // during the load.
    EXPECT_EQ(dialogs().calls().back().kind, vcl::DialogKind::Message);
    EXPECT_EQ(dialogs().calls().back().text, u"Proceso de Cargue Terminado con Errores"_s);
    EXPECT_TRUE(form().BitBtnErrores->isEnabled());
    EXPECT_EQ(form().Label1->caption(), u"Número de registros : 10"_s);
    EXPECT_TRUE(form().actualiza());
    // The cursor is back on the first row once loading is over.
    EXPECT_EQ(m_harness->vacation().TblVacaEmpl->currentPosition(), 0);
    expectUsable();
    // The statistics followed the contracts to the last one.
    EXPECT_EQ(form().LblItemActual->caption(), u"6 de 6"_s);
    EXPECT_EQ(form().LblNomEmpl->caption(), u"105 FABIO GIL"_s);

    if (const QByteArray dir = qgetenv("MORVAT_SCREENSHOTS"); !dir.isEmpty()) {
        form().show();
        form().grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(u"form-loaded.png"_s));
    }
}

TEST_P(VacationProcessTest, RunStoresTheMarkedRowsAndASecondRunStoresNothingTwice)
{
    load();
    // Row 10: the "I" deferral, 5 days from Friday 15 March 2019.
    m_harness->mark(9);
    // Row 8: 1.5 days (one counts) on Monday 1 April.
    m_harness->mark(7);
    // The start date must be typed before the run, or the row would keep the 15/03/2019 it was
    // loaded with.
    ASSERT_TRUE(m_harness->type(7, u"FEC_INDI"_s, u"01/04/2019"_s));
    // Row 6: the projected 2019 period, 15 days from Monday 6 May.
    m_harness->mark(5);
    ASSERT_TRUE(m_harness->type(5, u"FEC_INDI"_s, u"06/05/2019"_s));
    // Row 5: C-102A's accrued period, 5 days from the Friday.
    m_harness->mark(4);
    // A lower-case mark is no mark.
    ASSERT_TRUE(m_harness->type(3, u"PRO_CESA"_s, u"s"_s));
    // Loading left its own messages behind; without this the count of one dialog below would not
    // hold.
    dialogs().clearCalls();

    m_harness->accept();

    // Saturdays and Sundays are not counted: 5 days from Friday 15 March end on Thursday 21, and
    // 15 from Monday 6 May end on Friday 24. The 1.5 days end on the day they start but are stored
    // as 1.5. The row marked with a small s, C-102A with 15 days, is absent.
    EXPECT_EQ(stored(), (QStringList{
                            u"C-101 2/2 I 2019-03-15..2019-03-21 5"_s,
                            u"C-101 3/0 C 2019-04-01..2019-04-01 1.5"_s,
                            u"C-101 4/0 C 2019-05-06..2019-05-24 15"_s,
                            u"C-102A 4/0 C 2019-03-15..2019-03-21 5"_s,
                        }));
    EXPECT_TRUE(m_harness->logged().isEmpty()) << m_harness->logged().join(u'\n').toStdString();
    ASSERT_EQ(dialogs().calls().size(), 1);
    const vcl::DialogCall& end = dialogs().calls().front();
    EXPECT_EQ(end.kind, vcl::DialogKind::Information);
    EXPECT_EQ(end.caption, u"Programación de Vacaciones Aplazadas/Causadas"_s);
    // From here to the end of the test this name hides the lines() helper above.
    const QStringList lines = end.text.split(u'\r');
    ASSERT_EQ(lines.size(), 3) << end.text.toStdString();
    // The time taken differs from run to run, so just the start of this line is compared.
    EXPECT_TRUE(lines[0].startsWith(u"Tiempo Total de Liquidación: "_s));
    // Counts the rows looked at, all ten, and not the four that were marked.
    EXPECT_EQ(lines[1], u"Registros procesados: 10 de 10"_s);
    EXPECT_EQ(lines[2], u"Proceso Terminado Exitosamente."_s);
    // The loading error had enabled this button; a run without errors starts a new log and turns
    // it off again.
    EXPECT_FALSE(form().BitBtnErrores->isEnabled());
    EXPECT_EQ(form().LblItemActual->caption(), u"10 de 10"_s);
    expectUsable();

    // The rows stay marked: the same run again is refused row by row.
    dialogs().clearCalls();
    m_harness->accept();
    EXPECT_EQ(stored().size(), 4);
    // One entry for each of the four marked rows: a refusal is logged and the run goes on to the
    // next row, so the run still reaches 10 of 10.
    EXPECT_EQ(m_harness->logged().size(), 4) << m_harness->logged().join(u'\n').toStdString();
    ASSERT_EQ(dialogs().calls().size(), 1);
    // Error and not Exception: the run came to its end and reports what it could not store.
    EXPECT_EQ(dialogs().calls().front().kind, vcl::DialogKind::Error);
    EXPECT_TRUE(dialogs().calls().front().text.endsWith(
        u"\rRegistros procesados: 10 de 10\rProceso Terminado con Errores. Ver Detalle."_s));
    EXPECT_TRUE(form().BitBtnErrores->isEnabled());
}

TEST_P(VacationProcessTest, RunStopsAtAGroupWithoutCalendarAndGivesTheFormBack)
{
    load();
    m_harness->mark(0);  // C-103: group 2 has no vacation calendar
    // This row could be stored by itself. The empty result below therefore shows that the run
    // stopped at row 0 and did not skip it.
    m_harness->mark(1);
    dialogs().clearCalls();

    m_harness->accept();

    EXPECT_TRUE(stored().isEmpty());
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls().front().kind, vcl::DialogKind::Exception);
    // Employee and contract are read from the grid's first row, so the message is checked against
    // the row that was marked.
    const QStringList row = m_harness->rows({u"COD_EMPL"_s, u"NRO_CONT"_s}).front();
    const QString text = dialogs().calls().front().text;
    EXPECT_TRUE(text.startsWith(
        u"No Existe Calendario de Vacaciones Asignado A Grupo de Prototipos!!!\nEmpleado: %1 - "_s
            .arg(row[0])))
        << text.toStdString();
    // The contract closes the message; the employee's name in between is not compared here.
    EXPECT_TRUE(text.endsWith(u", Contrato: "_s + row[1])) << text.toStdString();
    expectUsable();
}

// A clerk with thousands of rows must find the one that stopped the run: the
// message names it and the grid stands on it.
TEST_P(VacationProcessTest, RunStoppedByARowNamesItAndTheGridStandsOnIt)
{
    load();
    const QList<QStringList> rows =
        m_harness->rows({u"COD_EMPL"_s, u"NOM_EMPL"_s, u"APE_EMPL"_s, u"NRO_CONT"_s});
    // After C-103's rows (its group has no calendar), the first row and a
    // later one of another employee, who loses his prototype group.
    qsizetype good = 0;
    // With the rows of kLoaded this stops at index 1, the first C-102B row.
    while (good < rows.size() && rows[good][3] == u"C-103")
        ++good;
    // Skips the rest of the same employee, since the update below takes the group from all of an
    // employee's contracts. From row 1 this leads to row 5, the first C-101 row.
    qsizetype bad = good + 1;
    while (bad < rows.size() && rows[bad][0] == rows[good][0])
        ++bad;
    // Must come before rows[bad] is read; the loop also ends when no other employee is left.
    ASSERT_LT(bad, rows.size());
    // Changed after the load, so the rows are already in the grid and the run itself is what meets
    // the missing group.
    morvat::testing::Exec(
        m_harness->sql(),
        u"UPDATE NM_CONTR SET COD_GPRO = NULL WHERE COD_EMPR = 7 AND COD_EMPL = ?"_s,
        {rows[bad][0].toDouble()});
    m_harness->mark(static_cast<int>(good));
    m_harness->mark(static_cast<int>(bad));
    dialogs().clearCalls();

    m_harness->accept();

    // The good row comes first and stays stored: the stop does not undo rows saved before it.
    EXPECT_EQ(stored().size(), 1);
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls().front().kind, vcl::DialogKind::Exception);
    // Grid values may carry trailing spaces, as the loaded first names do, while the message shows
    // them trimmed.
    EXPECT_EQ(
        dialogs().calls().front().text,
        u"No Existe Código de Grupo de Prototipos Asignado a este Empleado!!!\n"
        u"Empleado: %1 - %2 %3, Contrato: %4"_s.arg(
            rows[bad][0], rows[bad][1].trimmed(), rows[bad][2].trimmed(), rows[bad][3].trimmed()));
    // Both the table's cursor and the grid's current cell must stand on the row at fault.
    EXPECT_EQ(m_harness->vacation().TblVacaEmpl->currentPosition(), bad);
    EXPECT_EQ(form().DBGTblVacaEmpl->currentIndex().row(), bad);
    expectUsable();
}

// A year typed as 0207 for 2027: counted from the calendar's first day the
// vacation would end in 2015, centuries after it starts.
TEST_P(VacationProcessTest, RunStopsAtAFirstDayBeforeTheCalendarAndGivesTheFormBack)
{
    load();
    // Comes before the faulty row, so it must be stored in spite of the stop.
    m_harness->mark(2);  // C-102B's accrued period, 5 days from 15 March 2019
    m_harness->mark(5);
    ASSERT_TRUE(m_harness->type(5, u"FEC_INDI"_s, u"11/01/0207"_s));
    // Comes after the faulty row and must not be stored. Its absence shows that the run ended at
    // row 5.
    m_harness->mark(7);
    dialogs().clearCalls();

    m_harness->accept();

    EXPECT_EQ(stored(), QStringList{u"C-102B 4/0 C 2019-03-15..2019-03-21 5"_s});
    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls().front().kind, vcl::DialogKind::Exception);
    // Compares the first line of the message; what follows the line break is left out.
    EXPECT_EQ(dialogs().calls().front().text.section(u'\n', 0, 0),
              u"No Existe Calendario Definido para esta Empresa!!! El primer día de vacaciones "
              u"(11/01/0207) es anterior al calendario de vacaciones del grupo, que va del "
              u"01/01/2015 al 31/12/2020."_s);
    expectUsable();
}

TEST_P(VacationProcessTest, EmptyWorkTableIsRefusedWithoutTouchingTheLog)
{
    // Nothing is loaded in this test, so the work table is empty. The log gets a known entry,
    // which would be lost if the run started a new log before looking for rows.
    m_harness->library().InicLog();
    m_harness->library().GrabarLogQ2Cli(u"de antes"_s);
    dialogs().clearCalls();

    m_harness->accept();

    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls().front().text, u"No seleccionado ningún registro para Procesar."_s);
    EXPECT_EQ(m_harness->logged(), QStringList{u"de antes"_s});
    // The refusal comes before the statistics are shown, or they have been hidden again by now.
    EXPECT_FALSE(form().progresoVisible());
}

TEST_P(VacationProcessTest, ErrorReportOfTheLoadingNamesTheBrokenContract)
{
    // The report's text is read back with an external tool; without it the test is skipped rather
    // than failed.
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    // Provides the logged error and enables the button. Qt ignores click() on a disabled button,
    // so no preview would appear without this load.
    load();
    dialogs().clearCalls();

    form().BitBtnErrores->click();

    ASSERT_EQ(dialogs().calls().size(), 1);
    EXPECT_EQ(dialogs().calls().front().kind, vcl::DialogKind::ReportPreview);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"errores.pdf"_s);
    // Takes the pages from the library that keeps the log, not from the preview, and writes them
    // to a folder that is removed when the test ends.
    report::exportToPdf(m_harness->library().PaginasRptErrores(), pdf);
    QProcess text;
    // The final "-" sends the text to standard output, where the test reads it.
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // Also false when the tool could not be started, so an empty output is not mistaken for an
    // empty report.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(u"Reporte de Errores de MNmPvaca"_s)) << shown.toStdString();
    // Short pieces of the message are looked for, since a long entry may be broken over several
    // lines of the page.
    EXPECT_TRUE(shown.contains(u"no Tiene Tipo de Interrupción Asociado."_s))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(u"Sec. Aplazamiento: 1"_s)) << shown.toStdString();
}

// The tests above take their backend as a parameter, and this supplies the values they run with.
MORVAT_INSTANTIATE_BACKENDS_AND_NETWORK(VacationProcessTest);

}  // namespace
