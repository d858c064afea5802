// Hostile texts through every entry a user or host reaches: the free
// parameter text of the load, query-by-example values and fields, dates
// typed in the grid, messages of the server-mode log and the settings file.
// Each gives a clear message or is kept as plain data; no statement changes
// (the tables keep their rows and a whole run still stores exactly the 20
// vacations). On PostgreSQL the login's password is a marker that nothing
// the tests produce may contain: messages, logs, the error report's PDF,
// the server's log and the program's stderr.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "PgSession.h"
#include "TwentyRows.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "direct/Database.h"
#include "module/DIzArudo/Module.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/FormHarness.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "remote/ServerRegistry.h"
#include "report/PdfExport.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "support/BackendTest.h"
#include "support/DirectBackend.h"
#include "support/PgEnvironment.h"
#include "vcl/Application.h"
#include "vcl/DBGrid.h"
#include "vcl/ScriptedDialogs.h"

using UGnLibre::TDtmGnLibre;
using UNmPvaca::TFrmNmPvaca;

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::FormHarness;
using morvat::testing::StoredVacations;

struct Hostile {
    const char* name;
    QString text;
};

QString loneSurrogates()
{
    QString text = u"a"_s;
    text += QChar(0xD800);
    text += u"b"_s;
    text += QChar(0xDC00);
    return text;
}

QList<Hostile> hostileTexts()
{
    return {
        {"drop", u"1; DROP TABLE NM_PROVA; --"_s},
        {"or", u"' OR '1'='1"_s},
        {"delete", u"\"; DELETE FROM NM_VACAC WHERE ''=''; --"_s},
        {"placeholders", u":EMPR ? $1 %1 %s"_s},
        {"long", QString(100000, u'x') + u"' OR 1=1 --"_s},
        {"controls", u"A\u0001\u0002\r\n\t\u001b[31m\u007fZ"_s},
        {"nul", u"antes"_s + QChar(0) + u"después"_s},
        {"surrogates", loneSurrogates()},
    };
}

// What the program wrote to its stderr while the object lived.
class CapturedStderr {
public:
    CapturedStderr()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~CapturedStderr() { restore(); }
    QByteArray text()
    {
        restore();
        QFile read(m_file.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// Everything a run let the clerk or a file see, for the marker search.
struct Seen {
    QStringList texts;
    void add(const QString& text) { texts << text; }
    void addDialogs(const vcl::ScriptedDialogs& dialogs)
    {
        for (const vcl::DialogCall& call : dialogs.calls())
            texts << call.caption << call.text;
    }
    void addLog(TDtmGnLibre& library)
    {
        db::ClientDataSet& list = library.CdsRptErrores();
        for (int i = 0; list.active() && i < list.recordCount(); ++i)
            texts << list.fieldByName(u"TXT_ERRO"_s)->asStringAt(i);
    }
};

class HostileInputTest : public morvat::testing::BackendTest {
protected:
    // The PostgreSQL databases live on the program's own cluster, whose
    // server log the password search reads: it is started (and
    // MORVAT_PG_URI pointed at it) before the harness makes the database.
    void SetUp() override
    {
        if (isPostgreSql()) {
            MORVAT_REQUIRE_POSTGRESQL();
            if (!morvat::testing::PostgreSqlInstalled())
                GTEST_SKIP() << "the PostgreSQL server programs are not installed";
            m_cluster = morvat::testing::SharedCluster();
            ASSERT_NE(m_cluster, nullptr);
        }
        BackendTest::SetUp();
    }

    const morvat::testing::Seed* seed() const override
    {
        return &morvat::testing::twentyRowsSeed();
    }

    void prepare() override
    {
        if (!remote::ServerRegistry::global().contains(
                appserver::MNmPvacaServer::kServerName.toString()))
            appserver::MNmPvacaServer::registerIn(remote::ServerRegistry::global());
        m_before = now();
        qputenv("MORVAT_TEXTOS_INI", m_dir.filePath(u"Textos.ini"_s).toUtf8());
    }

    void TearDown() override { qunsetenv("MORVAT_TEXTOS_INI"); }

    StoredVacations now()
    {
        const morvat::testing::FreshConnection reader(testDatabase());
        return morvat::testing::ReadStoredVacations(reader.db());
    }

    // Fails unless the company still holds what it was written with.
    void expectIntact(const std::string& context)
    {
        const StoredVacations stored = now();
        EXPECT_EQ(stored.counts, m_before.counts) << context;
        EXPECT_TRUE(stored.scheduled.isEmpty()) << context;
        EXPECT_EQ(stored.taken, m_before.taken) << context;
    }

    // The marker never shows, in anything the test saw.
    void expectNoPassword(const Seen& seen, const QByteArray& stderrText)
    {
        if (!isPostgreSql())
            return;
        const QString marker = QString::fromLatin1(morvat::testing::kMarkerPassword);
        for (const QString& text : seen.texts)
            EXPECT_FALSE(text.contains(marker)) << text.left(300).toStdString();
        EXPECT_FALSE(stderrText.contains(morvat::testing::kMarkerPassword))
            << stderrText.left(2000).toStdString();
        QFile log(m_cluster->serverLog());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_FALSE(log.readAll().contains(morvat::testing::kMarkerPassword));
    }

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    morvat::testing::OwnCluster* m_cluster = nullptr;
    QTemporaryDir m_dir;
    StoredVacations m_before;
};

// The host hands the text as the load's free parameters: it is split as
// plain words and the form works as ever.
TEST_P(HostileInputTest, FreeParameterTextIsPlainData)
{
    CapturedStderr captured;
    Seen seen;
    // The first load is of a harmless text, the measure of the others.
    int firstLoad = -1;
    for (const Hostile& hostile : QList<Hostile>{{"plain", u"P2"_s}} + hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        vcl::ScriptedDialogs dialogs;
        vcl::ScopedDialogs scoped(dialogs);
        vcl::Application application;
        remote::SessionValues session;
        session.protocol = u"local"_s;
        session.alias = testDatabase().alias();
        session.user = testDatabase().user().isEmpty() ? u"clerk"_s : testDatabase().user();
        session.password = testDatabase().password();
        session.company = QString::number(morvat::testing::kTwentyRowsCompany);
        session.parameters = u"P1 "_s + hostile.text + u" \"AND "_s + hostile.text + u'"';
        session.clientVersion = u"4.1.7;15/03/2019"_s;
        try {
            DIzArudo::Load(session);
        } catch (const rtl::Exception& error) {
            seen.add(error.message());
            ADD_FAILURE() << error.message().left(300).toStdString();
            continue;
        }
        EXPECT_EQ(OMvGnProceOP::gSlParams.value(0), u"P1"_s);
        TFrmNmPvaca* form = DIzArudo::VacationForm();
        ASSERT_NE(form, nullptr);
        dialogs.queueConditions({FormHarness::equals(u"cod_empr"_s, session.company)});
        form->MvDBQbe1->click();
        const int loaded = DIzArudo::VacationDataModule()->TblVacaEmpl->recordCount();
        EXPECT_GT(loaded, 0);
        if (firstLoad < 0)
            firstLoad = loaded;
        EXPECT_EQ(loaded, firstLoad) << "every load finds the same rows";
        seen.addDialogs(dialogs);
        seen.addLog(*DIzArudo::LibraryDataModule());
        DIzArudo::Unload();
    }
    expectIntact("after the loads");
    expectNoPassword(seen, captured.text());
}

// Query-by-example values and fields, dates typed in the grid, then a whole
// run: the values are compared as data, the dates refused with a message,
// and the run stores exactly what it would have stored.
TEST_P(HostileInputTest, QueryValuesAndTypedDatesChangeNoStatement)
{
    CapturedStderr captured;
    Seen seen;
    FormHarness harness(testDatabase(), QString::number(morvat::testing::kTwentyRowsCompany));
    harness.pinClock(morvat::testing::TwentyRowsToday());
    harness.open();
    const QString company = QString::number(morvat::testing::kTwentyRowsCompany);
    for (const Hostile& hostile : hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        const QList<QList<db::QbeCondition>> queries{
            {FormHarness::equals(u"cod_empr"_s, hostile.text)},
            {FormHarness::equals(u"cod_empr"_s, company),
             FormHarness::equals(u"nro_cont"_s, hostile.text)},
            {FormHarness::equals(u"cod_empr"_s, company),
             FormHarness::equals(hostile.text, u"1"_s)},
        };
        for (const QList<db::QbeCondition>& query : queries) {
            harness.dialogs().clearCalls();
            harness.queryByExample(query);
            seen.addDialogs(harness.dialogs());
            const QList<QStringList> rows = harness.rows({u"COD_EMPL"_s});
            // A refusal says why; a query that ran matched nothing.
            if (!rows.isEmpty()) {
                ADD_FAILURE() << "a hostile condition matched " << rows.size() << " rows";
            } else if (!harness.dialogs().calls().isEmpty()) {
                EXPECT_FALSE(harness.dialogs().calls().back().text.trimmed().isEmpty());
            }
        }
        expectIntact(hostile.name);
    }

    morvat::testing::LoadAndMarkTwentyRows(harness);
    const QList<QStringList> marked = harness.rows({u"FEC_INDI"_s, u"PRO_CESA"_s});
    for (const Hostile& hostile : hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        harness.dialogs().clearCalls();
        EXPECT_FALSE(harness.type(0, u"FEC_INDI"_s, hostile.text));
        seen.addDialogs(harness.dialogs());
        ASSERT_FALSE(harness.dialogs().calls().isEmpty()) << "a refused date says why";
        EXPECT_FALSE(harness.dialogs().calls().back().text.trimmed().isEmpty());
    }
    EXPECT_EQ(harness.rows({u"FEC_INDI"_s, u"PRO_CESA"_s}), marked);

    harness.dialogs().clearCalls();
    harness.accept();
    seen.addDialogs(harness.dialogs());
    seen.addLog(harness.library());
    const StoredVacations stored = now();
    EXPECT_EQ(stored.counts, m_before.counts);
    EXPECT_EQ(stored.scheduled.size(), morvat::testing::kEmployees);
    morvat::testing::ExpectConsistent(stored, m_before, stored, "after the run");

    // The error report of a run with refusals: its PDF text too.
    harness.dialogs().clearCalls();
    harness.accept();
    seen.addLog(harness.library());
    if (!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty()) {
        const QString pdf = m_dir.filePath(u"errores.pdf"_s);
        harness.form().BitBtnErrores->click();
        report::exportToPdf(harness.library().PaginasRptErrores(), pdf);
        QProcess text;
        text.start(u"pdftotext"_s, {pdf, u"-"_s});
        ASSERT_TRUE(text.waitForFinished(30000));
        const QString shown = QString::fromUtf8(text.readAllStandardOutput());
        EXPECT_TRUE(shown.contains(u"ya tiene vacaciones programadas"_s)) << shown.toStdString();
        seen.add(shown);
    }
    expectNoPassword(seen, captured.text());
}

// Messages of the server-mode log are stored as written (cleaned, and cut
// to 1024 on the insert), or refused with the log's own message.
TEST_P(HostileInputTest, LogMessagesAreStoredAsPlainData)
{
    CapturedStderr captured;
    Seen seen;
    OMorvatOPR::LvDatabase connection;
    morvat::testing::defineConnection(connection, testDatabase());
    TDtmGnLibre library(nullptr);
    int thread = 0;
    for (const Hostile& hostile : hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        ++thread;
        library.InicLog(u"MNmPvaca"_s, 9, 77, connection, u"ana"_s, 0, QString(), thread);
        QString refusal;
        try {
            library.GrabarLogQ2(hostile.text);
        } catch (const rtl::Exception& error) {
            refusal = error.message();
            seen.add(refusal);
        }
        morvat::testing::FreshConnection reader(testDatabase());
        QSqlQuery query(reader.db());
        ASSERT_TRUE(query.exec(u"SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_THRD = %1"_s.arg(thread)));
        QStringList texts;
        while (query.next())
            texts << query.value(0).toString();
        if (!refusal.isEmpty()) {
            EXPECT_TRUE(refusal.startsWith(u"Error GrabarLog: "_s)) << refusal.toStdString();
            EXPECT_TRUE(texts.isEmpty());
            continue;
        }
        // A lone surrogate has no form in the database: it is stored as the
        // replacement character, the rest as written.
        QString expected = hostile.text;
        if (hostile.text == loneSurrogates())
            expected = u"a\uFFFDb\uFFFD"_s;
        EXPECT_EQ(texts, QStringList{expected});
    }
    expectIntact("after the log");
    expectNoPassword(seen, captured.text());
}

// The settings file holds the text as the date picture of the server and
// as the SQL Server version, after a line that is no UTF-8: a date text or
// a clear message, and the default version.
TEST_P(HostileInputTest, SettingsFileValuesAreReadAsText)
{
    TDtmGnLibre library(nullptr);
    for (const Hostile& hostile : hostileTexts()) {
        SCOPED_TRACE(hostile.name);
        QFile ini(qEnvironmentVariable("MORVAT_TEXTOS_INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[FormatoFechaServidor]\nFormato=" + hostile.text.toUtf8() +
                  "\n[MSSQL]\nVERSION=" + hostile.text.toUtf8() + "\n\xff\xfe[Roto\n");
        ini.close();
        try {
            const QString date = library.FechaServidor(rtl::EncodeDate(2019, 3, 15));
            EXPECT_FALSE(date.isNull());
        } catch (const rtl::Exception& error) {
            EXPECT_FALSE(error.message().trimmed().isEmpty());
        }
        EXPECT_EQ(library.VersionMSSQL(), 65) << "no number: the default version";
    }
    expectIntact("after the settings");
}

// The batch command's row file and its conditions: hostile cells match no
// row (the one sound row of the file is stored), a file that is no UTF-8
// is refused naming it, hostile condition values match nothing.
TEST_P(HostileInputTest, BatchFilesAndConditionsChangeNoStatement)
{
    struct Outcome {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };
    const auto run = [this](const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"MORVAT_PASSWORD"_s, testDatabase().password());
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir.path());
        const QString user = testDatabase().user().isEmpty() ? u"clerk"_s : testDatabase().user();
        process.start(
            QStringLiteral(MORVAT_PVACA),
            QStringList{u"--db"_s, testDatabase().alias(), u"--user"_s, user, u"--company"_s,
                        QString::number(morvat::testing::kTwentyRowsCompany), u"--start"_s,
                        u"2019-03-15"_s} +
                arguments);
        Outcome outcome;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "morvat-pvaca did not finish";
            return outcome;
        }
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = process.readAllStandardOutput();
        outcome.err = process.readAllStandardError();
        return outcome;
    };
    const auto quoted = [](const QString& cell) {
        return u'"' + QString(cell).replace(u"\""_s, u"\"\""_s) + u'"';
    };
    Seen seen;
    QByteArray outputs;

    const auto writeFile = [this](const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // Hostile contract numbers beside one sound row: compared as data.
    QString texts = u"COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA\n201,C-201,1,0\n"_s;
    // The command's bound on a line: a longer one refuses the whole file, as
    // the batch tests show.
    constexpr qsizetype kLongestLine = 64 * 1024;
    for (const Hostile& hostile : hostileTexts()) {
        // A lone surrogate has no UTF-8 form; the file below has it.
        if (hostile.text != loneSurrogates() && hostile.text.toUtf8().size() < kLongestLine)
            texts += u"202,"_s + quoted(hostile.text) + u",1,0\n"_s;
    }
    writeFile(u"texts.csv"_s, texts.toUtf8());
    const Outcome cells = run({u"--process"_s, u"texts.csv"_s});
    outputs += cells.out + cells.err;
    EXPECT_TRUE(cells.status == 0 || cells.status == 1) << cells.err.toStdString();
    const StoredVacations afterCells = now();
    EXPECT_EQ(afterCells.counts, m_before.counts);
    EXPECT_EQ(afterCells.scheduled.keys(), QList<int>{201}) << cells.err.toStdString();

    // Hostile numbers: the file is refused with the row and the value.
    for (const Hostile& hostile : hostileTexts()) {
        if (hostile.text == loneSurrogates())
            continue;
        SCOPED_TRACE(hostile.name);
        writeFile(u"numbers.csv"_s,
                  (u"COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA\n"_s + quoted(hostile.text) +
                   u",C-203,1,0\n203,C-203,"_s + quoted(hostile.text) + u",0\n"_s)
                      .toUtf8());
        const Outcome numbers = run({u"--process"_s, u"numbers.csv"_s});
        outputs += numbers.out + numbers.err;
        EXPECT_EQ(numbers.status, 2);
        EXPECT_TRUE(numbers.err.contains("numbers.csv")) << numbers.err.left(300).toStdString();
        EXPECT_EQ(now().scheduled.keys(), afterCells.scheduled.keys());
    }

    QFile broken(m_dir.filePath(u"broken.csv"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("COD_EMPL,NRO_CONT,SEC_EMPL,SEC_APLA\n205,C-\xed\xa0\x80,1,0\n206,C-206,1,0\n");
    broken.close();
    const Outcome notUtf8 = run({u"--process"_s, u"broken.csv"_s});
    outputs += notUtf8.out + notUtf8.err;
    EXPECT_EQ(notUtf8.status, 2);
    EXPECT_TRUE(notUtf8.err.contains("broken.csv")) << notUtf8.err.toStdString();
    EXPECT_EQ(now().scheduled.keys(), afterCells.scheduled.keys());

    for (const Hostile& hostile : hostileTexts()) {
        // A command line carries neither a NUL nor a lone surrogate.
        if (hostile.text.contains(QChar(0)) || hostile.text == loneSurrogates())
            continue;
        SCOPED_TRACE(hostile.name);
        const Outcome where =
            run({u"--where"_s, u"nro_cont = "_s + quoted(hostile.text), u"--process"_s, u"all"_s});
        outputs += where.out + where.err;
        EXPECT_TRUE(where.status == 0 || where.status == 2) << where.err.toStdString();
        if (where.status == 2) {
            EXPECT_FALSE(where.err.trimmed().isEmpty());
        }
        EXPECT_EQ(now().scheduled.keys(), afterCells.scheduled.keys());
    }
    EXPECT_EQ(now().counts, m_before.counts);
    expectNoPassword(seen, outputs);
}

// A login the server refuses: the message names the database and user, and
// the password given shows nowhere.
TEST_P(HostileInputTest, ARefusedLoginNeverShowsThePassword)
{
    if (!isPostgreSql())
        GTEST_SKIP() << "SQLite has no login";
    CapturedStderr captured;
    Seen seen;
    FormHarness harness(testDatabase(), QString::number(morvat::testing::kTwentyRowsCompany));
    OMvGnProceOP::gStParPas = QString::fromLatin1(morvat::testing::kMarkerPassword) + u"-mala"_s;
    QString refusal;
    try {
        harness.open();
    } catch (const rtl::Exception& error) {
        refusal = error.message();
    }
    EXPECT_TRUE(refusal.contains(QString::fromLatin1(morvat::testing::kMarkerRole)))
        << refusal.toStdString();
    seen.add(refusal);
    seen.addDialogs(harness.dialogs());
    expectNoPassword(seen, captured.text());
}

MORVAT_INSTANTIATE_BACKENDS(HostileInputTest);

}  // namespace
