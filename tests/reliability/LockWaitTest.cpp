// Locks that another session keeps (a clerk's run suspended with Ctrl-Z in
// the middle of a schedule, or of the server's schema check) end the wait
// after the session's lock_timeout: the rows they hold are logged with what
// was waited for and the run goes on with the others.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "PgSession.h"
#include "TwentyRows.h"
#include "db/ClientDataSet.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UNmPvaca/FormHarness.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "support/PgEnvironment.h"
#include "support/TestDatabase.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::FormHarness;
using morvat::testing::FreshConnection;
using morvat::testing::TestDatabase;

constexpr int kLockTimeoutMs = 300;

class LockWaitPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MORVAT_REQUIRE_POSTGRESQL();
        m_database = std::make_unique<TestDatabase>(morvat::testing::Backend::PostgreSql,
                                                    TestDatabase::Contents::Empty);
        ASSERT_TRUE(m_database->valid());
        m_holder = std::make_unique<FreshConnection>(*m_database);
        morvat::testing::WriteTwentyRows(m_holder->db());
    }

    // Another session's transaction, left open holding what `statements` take.
    void hold(const QStringList& statements)
    {
        for (const QString& statement : QStringList{u"BEGIN"_s} + statements) {
            QSqlQuery query(m_holder->db());
            ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        }
    }
    void release() { QSqlQuery(m_holder->db()).exec(u"ROLLBACK"_s); }

    // A form over the database whose session waits kLockTimeoutMs for a lock.
    std::unique_ptr<FormHarness> harness()
    {
        auto made = std::make_unique<FormHarness>(
            *m_database, QString::number(morvat::testing::kTwentyRowsCompany));
        OMvGnProceOP::gStAliasCnx = morvat::testing::WithAliasOption(
            m_database->alias(), u"lock_timeout"_s, kLockTimeoutMs);
        return made;
    }

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<FreshConnection> m_holder;
};

TEST_F(LockWaitPostgreSQLTest, RowsAnotherSessionHoldsAreLoggedAndTheOthersStored)
{
    // Employee 205 is being scheduled by a suspended run; the period of 210
    // is being written by a session that has not committed.
    hold({u"SELECT pg_advisory_xact_lock(hashtextextended('MNmPvaca vacaciones 9 205', 0))"_s,
          u"UPDATE NM_VACAC SET ACT_USUA = 'OTRO' WHERE COD_EMPR = 9 AND COD_EMPL = 210"_s});
    const std::unique_ptr<FormHarness> form = harness();
    morvat::testing::OpenAndMarkTwentyRows(*form);

    form->dialogs().clearCalls();
    form->accept();

    EXPECT_EQ(morvat::testing::LoggedEmployees(*form), (QSet<int>{205, 210}));
    const QStringList logged = form->logged();
    ASSERT_EQ(logged.size(), 2);
    const QString kEmployeeHeld =
        u"Se agotó la espera del bloqueo del empleado 205 de la empresa 9: otra sesión programa "
        u"sus vacaciones o quedó detenida a medias."_s;
    const QString kRowHeld =
        u"se agotó la espera de un bloqueo que tiene otra sesión (sentencia: "
        u"UPDATE NM_VACAC SET DIA_TOMT"_s;
    EXPECT_EQ(logged.filter(kEmployeeHeld).size(), 1) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged.filter(kRowHeld).size(), 1) << logged.join(u'\n').toStdString();
    // The run went through every row of the work table.
    ASSERT_FALSE(form->dialogs().calls().isEmpty());
    const int rows = form->vacation().TblVacaEmpl->recordCount();
    EXPECT_TRUE(
        form->dialogs().calls().back().text.contains(u"Registros procesados: %1 de %1"_s.arg(rows)))
        << form->dialogs().calls().back().text.toStdString();
    QMap<int, QString> stored = morvat::testing::ReadScheduledVacations(form->sql());
    EXPECT_EQ(stored.size(), morvat::testing::kEmployees - 2);
    EXPECT_FALSE(stored.contains(205));
    EXPECT_FALSE(stored.contains(210));

    // Once the other session lets go, the same rows store the two missing.
    release();
    form->accept();
    EXPECT_EQ(morvat::testing::ReadScheduledVacations(form->sql()).size(),
              morvat::testing::kEmployees);
}

TEST_F(LockWaitPostgreSQLTest, ASchemaCheckAnotherSessionHoldsEndsTheOpeningWithAMessage)
{
    hold(
        {u"SELECT pg_advisory_xact_lock(hashtextextended('MNMPVACA schema ' || "
         u"current_schema(), 0))"_s});
    const std::unique_ptr<FormHarness> form = harness();
    try {
        form->open();
        ADD_FAILURE() << "the form opened while the schema check was held";
    } catch (const rtl::Exception& failure) {
        EXPECT_TRUE(failure.message().contains(
            u"se agotó la espera de un bloqueo que tiene otra sesión (sentencia: SELECT "
            u"pg_advisory_xact_lock(hashtextextended('MNMPVACA schema '"_s))
            << failure.message().toStdString();
    }
    release();
}

}  // namespace
