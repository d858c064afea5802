// The processing run of 20 marked rows on SQLite with one I/O operation
// failing: the N-th read, write, sync, truncate or lock of the run, for
// N = 1, 2, ... until the run no longer reaches the N-th. After every
// failure the run must have said so, the form must be the clerk's again and
// the database must be sound and hold no half-stored vacation; running the
// same rows again then stores exactly the missing ones.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "FaultVfs.h"
#include "TwentyRows.h"
#include "module/UNmPvaca/FormHarness.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMorvatOPR/TMvNavegador.h"
#include "rtl/FormatSettings.h"
#include "vcl/BitButton.h"

using UNmPvaca::TFrmNmPvaca;

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::ArmedFault;
using morvat::testing::FaultVfs;
using morvat::testing::FormHarness;
using morvat::testing::StoredVacations;
using morvat::testing::TestDatabase;

// The company written once, copied for every attempt.
class Master {
public:
    Master()
    {
        m_file = m_dir.filePath(u"twenty.sqlite"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"reliability-master"_s);
            db.setDatabaseName(m_file);
            EXPECT_TRUE(db.open());
            morvat::testing::WriteTwentyRows(db);
            m_before = morvat::testing::ReadStoredVacations(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"reliability-master"_s);
    }
    const QString& file() const { return m_file; }
    const StoredVacations& before() const { return m_before; }

private:
    QTemporaryDir m_dir;
    QString m_file;
    StoredVacations m_before;
};

// One clerk's session over a fresh copy of the company, the rows marked.
class Attempt {
public:
    explicit Attempt(const Master& master)
        : m_database(std::make_unique<TestDatabase>(morvat::testing::Backend::Sqlite,
                                                    TestDatabase::Contents::Empty))
    {
        EXPECT_TRUE(QFile::copy(master.file(), m_database->alias()));
        m_harness = std::make_unique<FormHarness>(
            *m_database, QString::number(morvat::testing::kTwentyRowsCompany));
        morvat::testing::OpenAndMarkTwentyRows(*m_harness);
        m_harness->dialogs().clearCalls();
    }

    FormHarness& harness() { return *m_harness; }

    // The clerk closes the module: the form, its data modules and the
    // server's connections go, the last one folding the write-ahead log
    // into the database.
    void closeSession() { m_harness.reset(); }

    // What the database holds once every connection of the session is
    // closed, read on one of the test's.
    StoredVacations storedAfterClose()
    {
        const QString name = u"after-close"_s;
        StoredVacations stored;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(m_database->alias());
            EXPECT_TRUE(db.open());
            EXPECT_EQ(morvat::testing::IntegrityCheck(db), u"ok"_s);
            stored = morvat::testing::ReadStoredVacations(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return stored;
    }

    StoredVacations stored()
    {
        QSqlDatabase db = m_harness->sql();
        EXPECT_EQ(morvat::testing::IntegrityCheck(db), u"ok"_s);
        return morvat::testing::ReadStoredVacations(db);
    }

    void expectUsable(const std::string& context)
    {
        TFrmNmPvaca& form = m_harness->form();
        EXPECT_TRUE(form.MvDBQbe1->isEnabled()) << context;
        EXPECT_TRUE(form.BitBtnAcepta->isEnabled()) << context;
        EXPECT_TRUE(form.MvNTblVacaEmpl->isEnabled()) << context;
        EXPECT_FALSE(form.progresoVisible()) << context;
    }

private:
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<FormHarness> m_harness;
};

QSet<int> allEmployees()
{
    QSet<int> all;
    for (int e = morvat::testing::kFirstEmployee;
         e < morvat::testing::kFirstEmployee + morvat::testing::kEmployees; ++e)
        all.insert(e);
    return all;
}

QSet<int> keysOf(const StoredVacations& stored)
{
    const QList<int> keys = stored.scheduled.keys();
    return QSet<int>(keys.begin(), keys.end());
}

std::string describe(const QSet<int>& employees)
{
    QList<int> sorted(employees.begin(), employees.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (int e : sorted)
        texts << QString::number(e);
    return texts.join(u',').toStdString();
}

class VacationFaultTest : public ::testing::TestWithParam<FaultVfs::Kind> {
protected:
    static void SetUpTestSuite()
    {
        s_vfs = &FaultVfs::install();
        s_master = new Master;
        // The run without a failure: what a complete run stores.
        Attempt clean(*s_master);
        clean.harness().accept();
        s_complete = new StoredVacations(clean.stored());
    }
    static void TearDownTestSuite()
    {
        delete s_complete;
        delete s_master;
    }

    static FaultVfs* s_vfs;
    static Master* s_master;
    static StoredVacations* s_complete;
};

FaultVfs* VacationFaultTest::s_vfs = nullptr;
Master* VacationFaultTest::s_master = nullptr;
StoredVacations* VacationFaultTest::s_complete = nullptr;

TEST(FaultVfsTest, TheQtDriverOpensItsFilesThroughTheDefaultVfs)
{
    FaultVfs& vfs = FaultVfs::install();
    ASSERT_TRUE(vfs.isDefault());
    QTemporaryDir dir;
    const QString name = u"vfs-probe"_s;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(dir.filePath(u"probe.sqlite"_s));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(u"CREATE TABLE T (A INTEGER)"_s));
        {
            ArmedFault fault(vfs, FaultVfs::Kind::Write, 1);
            EXPECT_FALSE(query.exec(u"INSERT INTO T VALUES (1)"_s))
                << "a write the VFS refuses fails the statement";
            EXPECT_TRUE(vfs.fired());
        }
        EXPECT_TRUE(query.exec(u"INSERT INTO T VALUES (2)"_s));
        ASSERT_TRUE(query.exec(u"SELECT A FROM T"_s));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 2);
        EXPECT_FALSE(query.next());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TEST_P(VacationFaultTest, EveryFailedOperationLeavesTheRunReportedAndTheDataWhole)
{
    ASSERT_EQ(s_complete->scheduled.size(), morvat::testing::kEmployees);
    const FaultVfs::Kind kind = GetParam();
    QElapsedTimer timer;
    timer.start();
    std::int64_t n = 1;
    for (;; ++n) {
        const std::string context = std::string(FaultVfs::name(kind)) + " " + std::to_string(n);
        Attempt attempt(*s_master);
        bool fired = false;
        {
            ArmedFault fault(*s_vfs, kind, n);
            attempt.harness().accept();
            fired = s_vfs->fired();
        }
        const StoredVacations stored = attempt.stored();
        morvat::testing::ExpectConsistent(stored, s_master->before(), *s_complete, context);
        attempt.expectUsable(context);

        const QList<vcl::DialogCall>& calls = attempt.harness().dialogs().calls();
        ASSERT_FALSE(calls.isEmpty()) << context << ": the run ended without a word";
        const vcl::DialogCall& end = calls.back();
        const QSet<int> missing = allEmployees() - keysOf(stored);
        const QSet<int> logged = morvat::testing::LoggedEmployees(attempt.harness());
        if (end.kind == vcl::DialogKind::Information) {
            EXPECT_TRUE(missing.isEmpty())
                << context << ": success reported, missing " << describe(missing);
            EXPECT_FALSE(fired) << context << ": an I/O error went unreported";
        } else if (end.kind == vcl::DialogKind::Error) {
            // The run went on: every row it could not store has its reason.
            EXPECT_EQ(describe(logged), describe(missing)) << context;
        } else {
            EXPECT_EQ(end.kind, vcl::DialogKind::Exception) << context;
            EXPECT_FALSE(end.text.trimmed().isEmpty()) << context;
            EXPECT_TRUE((logged & keysOf(stored)).isEmpty()) << context;
        }
        if (!fired)
            break;

        // The same rows again, the disk sound: what is missing is stored.
        attempt.harness().dialogs().clearCalls();
        attempt.harness().accept();
        const StoredVacations again = attempt.stored();
        morvat::testing::ExpectConsistent(again, s_master->before(), *s_complete,
                                          context + " again");
        EXPECT_EQ(again.scheduled, s_complete->scheduled) << context << " again";
        attempt.expectUsable(context + " again");
        if (HasFailure())
            break;
    }
    std::printf("[ faults   ] %s: %lld fault points tried in %lld ms\n", FaultVfs::name(kind),
                static_cast<long long>(n - 1), static_cast<long long>(timer.elapsed()));
}

// The whole run stored, the clerk closes the module while the disk fails:
// the write-ahead log may stay unfolded, but no stored vacation is lost.
TEST_P(VacationFaultTest, ClosingTheSessionLosesNoStoredVacation)
{
    const FaultVfs::Kind kind = GetParam();
    QElapsedTimer timer;
    timer.start();
    std::int64_t n = 1;
    for (;; ++n) {
        const std::string context =
            std::string(FaultVfs::name(kind)) + " at close " + std::to_string(n);
        Attempt attempt(*s_master);
        attempt.harness().accept();
        bool fired = false;
        {
            ArmedFault fault(*s_vfs, kind, n);
            attempt.closeSession();
            fired = s_vfs->fired();
        }
        const StoredVacations stored = attempt.storedAfterClose();
        EXPECT_EQ(stored.scheduled, s_complete->scheduled) << context;
        EXPECT_EQ(stored.taken, s_complete->taken) << context;
        if (!fired || HasFailure())
            break;
    }
    std::printf("[ faults   ] %s at close: %lld fault points tried in %lld ms\n",
                FaultVfs::name(kind), static_cast<long long>(n - 1),
                static_cast<long long>(timer.elapsed()));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, VacationFaultTest, ::testing::ValuesIn(FaultVfs::kAllKinds),
                         [](const auto& info) { return std::string(FaultVfs::name(info.param)); });

}  // namespace
