// The server-mode error log on SQLite with one I/O operation failing, for
// N = 1, 2, ... until the log's work no longer reaches the N-th: a direct
// log of ten messages (one row, a line appended per message) and a cached
// log of 120 (sent by the 50th, the 100th and the closing
// AplicarLogCache). After every failure the database is sound, every
// message is stored once or still held by the cache, none half, and the
// next AplicarLogCache stores exactly the held ones.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "FaultVfs.h"
#include "TwentyRows.h"
#include "appserver/MNmPvaca/Schema.h"
#include "db/Field.h"
#include "direct/Query.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"

using UGnLibre::TDtmGnLibre;

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::ArmedFault;
using morvat::testing::FaultVfs;

constexpr int kDirectMessages = 10;
constexpr int kCachedMessages = 120;
constexpr std::int16_t kCompany = 9;
constexpr std::int32_t kSession = 77;

QString directMessage(int i)
{
    return u"<b>%1</b>  línea directa %1"_s.arg(i);
}

QString cachedMessage(int i)
{
    return u"mensaje retenido %1"_s.arg(i);
}

// What one attempt did before its failure.
struct Progress {
    int directWritten = 0;  // GrabarLog calls that returned
    int cachedCalled = 0;   // GrabarLogQ2 calls made, the failing one included
    int unsent = 0;         // what the closing AplicarLogCache could not send
    QString failure;
};

// A log over a fresh copy of the database.
class LogAttempt {
public:
    explicit LogAttempt(const QString& master)
    {
        m_file = m_dir.filePath(u"attempt.sqlite"_s);
        EXPECT_TRUE(QFile::copy(master, m_file));
        m_connection.setParam(direct::kDriverIdParam, u"SQLITE"_s);
        m_connection.setParam(direct::kDatabaseParam, m_file);
        m_library.setClock([] { return rtl::EncodeDate(2019, 3, 15) + 0.5; });
    }
    ~LogAttempt()
    {
        if (QSqlDatabase::contains(kCheck)) {
            QSqlDatabase::database(kCheck).close();
            QSqlDatabase::removeDatabase(kCheck);
        }
    }
    LogAttempt(const LogAttempt&) = delete;
    LogAttempt& operator=(const LogAttempt&) = delete;

    TDtmGnLibre& library() { return m_library; }

    // The log's work; stops at the first failure it raises.
    Progress run()
    {
        Progress progress;
        try {
            m_library.InicLog(u"mnmpvaca"_s, kCompany, kSession, m_connection, u"ana"_s,
                              rtl::EncodeDate(2019, 3, 15), QString(), 1);
            for (int i = 1; i <= kDirectMessages; ++i) {
                m_library.GrabarLog(rtl::Variant(i), u"línea directa %1"_s.arg(i));
                progress.directWritten = i;
            }
            m_library.InicLogCache(u"mnmpvaca"_s, kCompany, kSession, m_connection, u"ana"_s,
                                   rtl::EncodeDate(2019, 3, 15), QString(), 2);
            for (int i = 1; i <= kCachedMessages; ++i) {
                progress.cachedCalled = i;
                m_library.GrabarLogQ2(cachedMessage(i));
            }
            progress.unsent = m_library.AplicarLogCache();
        } catch (const rtl::Exception& error) {
            progress.failure = error.message();
        }
        return progress;
    }

    // Texts of the log's rows of `thread`, read on a connection of the test's.
    QStringList stored(int thread)
    {
        QSqlQuery query(check());
        EXPECT_TRUE(
            query.exec(u"SELECT TXT_ERRO FROM GN_DLOGE WHERE COD_EMPR = %1 AND RMT_LOGP = "
                       u"%2 AND RMT_THRD = %3 ORDER BY RMT_ERRO"_s.arg(kCompany)
                           .arg(kSession)
                           .arg(thread)))
            << query.lastError().text().toStdString();
        QStringList texts;
        while (query.next())
            texts << query.value(0).toString();
        return texts;
    }

    // The texts the cache still holds.
    QStringList held() const
    {
        QStringList texts;
        auto* cache = m_library.findChild<direct::Query*>(u"QryInsGnDlogeCache"_s);
        if (!cache || !cache->active())
            return texts;
        for (int i = 0; i < cache->recordCount(); ++i)
            texts << cache->fieldByName(u"TXT_ERRO"_s)->asStringAt(i);
        return texts;
    }

    QSqlDatabase check()
    {
        if (!QSqlDatabase::contains(kCheck)) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, kCheck);
            db.setDatabaseName(m_file);
            EXPECT_TRUE(db.open());
        }
        return QSqlDatabase::database(kCheck);
    }

private:
    static inline const QString kCheck = u"log-check"_s;

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    QTemporaryDir m_dir;
    QString m_file;
    OMorvatOPR::LvDatabase m_connection;
    TDtmGnLibre m_library{nullptr};
};

class LogFaultTest : public ::testing::TestWithParam<FaultVfs::Kind> {
protected:
    static void SetUpTestSuite()
    {
        s_vfs = &FaultVfs::install();
        s_dir = new QTemporaryDir;
        s_master = s_dir->filePath(u"log.sqlite"_s);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"log-master"_s);
            db.setDatabaseName(s_master);
            ASSERT_TRUE(db.open());
            appserver::Schema().ensure(db);
            // As the server's first connection left it: in write-ahead mode.
            QSqlQuery(db).exec(u"PRAGMA journal_mode = WAL"_s);
            QSqlQuery(db).exec(
                u"INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('MNmPvaca', 'Vacaciones')"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"log-master"_s);
    }
    static void TearDownTestSuite() { delete s_dir; }

    static FaultVfs* s_vfs;
    static QTemporaryDir* s_dir;
    static QString s_master;
};

FaultVfs* LogFaultTest::s_vfs = nullptr;
QTemporaryDir* LogFaultTest::s_dir = nullptr;
QString LogFaultTest::s_master;

TEST_P(LogFaultTest, EveryFailedOperationLeavesEachMessageStoredOnceOrHeld)
{
    const FaultVfs::Kind kind = GetParam();
    QElapsedTimer timer;
    timer.start();
    std::int64_t n = 1;
    for (;; ++n) {
        LogAttempt log(s_master);
        const std::string context = std::string(FaultVfs::name(kind)) + " " + std::to_string(n);
        Progress progress;
        bool fired = false;
        {
            ArmedFault fault(*s_vfs, kind, n);
            progress = log.run();
            fired = s_vfs->fired();
        }
        EXPECT_EQ(morvat::testing::IntegrityCheck(log.check()), u"ok"_s) << context;
        if (!fired) {
            EXPECT_TRUE(progress.failure.isEmpty())
                << context << ": " << progress.failure.toStdString();
            EXPECT_EQ(progress.directWritten, kDirectMessages) << context;
            EXPECT_EQ(log.stored(2).size(), kCachedMessages) << context;
            break;
        }

        // The direct log: one row holding exactly the messages whose write
        // returned, or none when the first did not.
        const QStringList direct = log.stored(1);
        QStringList written;
        for (int i = 1; i <= progress.directWritten; ++i)
            written << directMessage(i);
        if (written.isEmpty()) {
            EXPECT_TRUE(direct.isEmpty()) << context;
        } else {
            EXPECT_EQ(direct, QStringList{written.join(u"\r\n"_s)}) << context;
        }
        if (progress.directWritten < kDirectMessages) {
            EXPECT_FALSE(progress.failure.isEmpty())
                << context << ": the direct log stopped without a failure";
        }

        // The cached log: every message made is stored once or held.
        QStringList cached = log.stored(2);
        const QStringList holding = log.held();
        QMap<QString, int> seen;
        for (const QString& text : cached + holding)
            ++seen[text];
        for (int i = 1; i <= progress.cachedCalled; ++i) {
            const int times = seen.take(cachedMessage(i));
            // The call that failed may have failed before holding its row.
            if (i == progress.cachedCalled && !progress.failure.isEmpty() && times == 0)
                continue;
            EXPECT_EQ(times, 1) << context << ": message " << i;
        }
        EXPECT_TRUE(seen.isEmpty()) << context << ": " << seen.firstKey().toStdString();

        if (progress.failure.isEmpty()) {
            EXPECT_EQ(holding.size(), progress.unsent)
                << context << ": the closing send owns up to what it kept";
        }

        // The disk sound again: the next send stores exactly what is held.
        if (!holding.isEmpty() && progress.failure.isEmpty()) {
            EXPECT_EQ(log.library().AplicarLogCache(), 0) << context;
            cached = log.stored(2);
            EXPECT_EQ(cached.size(), progress.cachedCalled) << context;
            EXPECT_TRUE(log.held().isEmpty()) << context;
        }
        if (HasFailure())
            break;
    }
    std::printf("[ faults   ] %s: %lld fault points tried in %lld ms\n", FaultVfs::name(kind),
                static_cast<long long>(n - 1), static_cast<long long>(timer.elapsed()));
}

INSTANTIATE_TEST_SUITE_P(Sqlite, LogFaultTest, ::testing::ValuesIn(FaultVfs::kAllKinds),
                         [](const auto& info) { return std::string(FaultVfs::name(info.param)); });

}  // namespace
