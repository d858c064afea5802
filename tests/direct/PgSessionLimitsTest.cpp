// The bounds of a PostgreSQL session's waits: given through the alias, held
// by the server from the session's first statement, and the client's own
// bound on a request that gets no answer.
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "direct/ConnectionSpec.h"
#include "direct/PgSessionLimits.h"
#include "direct/ResponseDeadline.h"
#include "rtl/Exception.h"
#include "support/PgEnvironment.h"

using direct::ConnectionSpec;
using direct::PgSessionLimits;

namespace {

// setQuery() replaces the whole query part of the URI, so options already present in the test
// server's address are dropped and the session sees just the ones the test names. Login, host,
// port and path stay. `options` comes without the leading question mark.
QString withOptions(const QString& uri, const QString& options)
{
    QUrl url(uri);
    url.setQuery(options);
    return url.toString();
}

// Works on the parsed text alone: parse() and connectOptions() are called and no connection is
// opened.
TEST(PgSessionLimitsTest, BoundsEverySessionAndTakesEachBoundFromTheAlias)
{
    const QString defaults =
        ConnectionSpec::parse(QStringLiteral("postgresql://h/d")).connectOptions();
    // Splitting at the semicolons compares whole entries, so "keepalives=1" cannot be satisfied by
    // a longer value such as "keepalives=10". The three -c settings hold no semicolon and
    // therefore stay one entry.
    for (const char* expected : {"keepalives=1", "keepalives_idle=30", "keepalives_interval=10",
                                 "keepalives_count=3", "tcp_user_timeout=60000",
                                 "options='-c lock_timeout=30000 -c statement_timeout=300000 "
                                 "-c idle_in_transaction_session_timeout=600000'"}) {
        EXPECT_TRUE(defaults.split(u';').contains(QLatin1String(expected)))
            << expected << " in " << defaults.toStdString();
    }
    const QString given =
        ConnectionSpec::parse(QStringLiteral("postgresql://h/d?lock_timeout=1500&keepalives_"
                                             "count=5&idle_in_transaction_session_timeout=9"))
            .connectOptions();
    // The closing semicolon is part of the check: without it a value of 50 would match as well.
    EXPECT_TRUE(given.contains(QStringLiteral("keepalives_count=5;"))) << given.toStdString();
    // The settings the alias names replace their defaults one by one. statement_timeout is not
    // named, so it keeps 300000 between the two that are.
    EXPECT_TRUE(
        given.contains(QStringLiteral("'-c lock_timeout=1500 -c statement_timeout=300000 -c "
                                      "idle_in_transaction_session_timeout=9'")))
        << given.toStdString();
    // A file has no server to wait for.
    EXPECT_FALSE(ConnectionSpec::parse(QStringLiteral("sqlite:/tmp/x.db"))
                     .connectOptions()
                     .contains(QStringLiteral("timeout=3")));
}

// The refusal comes from parse(), before anything reaches a server, and the message repeats the
// value as it was written.
TEST(PgSessionLimitsTest, RefusesABoundThatIsNoWholeNumberAboveZero)
{
    // The last value is the empty one, "lock_timeout=": a name given without a value is an error,
    // not a request for the default.
    for (const char* value : {"0", "-5", "abc", "1.5", ""}) {
        SCOPED_TRACE(value);
        try {
            ConnectionSpec::parse(QStringLiteral("postgresql://h/d?lock_timeout=") +
                                  QLatin1String(value));
            // Reached when parse() returns normally. It records the failure without leaving the
            // loop, so the remaining values are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const rtl::EDatabaseError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("La opción lock_timeout del URI de PostgreSQL debe ser un "
                                     "número entero mayor que cero y es \"%1\".")
                          .arg(QLatin1String(value)));
        }
    }
}

// Runs `use` on a connection to the test server with `options` in its alias.
template <typename Use>
void withServer(const QString& options, Use use)
{
    // The name has to outlive the block below: QSqlDatabase::removeDatabase() expects that no
    // QSqlDatabase object still uses the connection, and `db` is gone once the inner scope ends.
    QString name;
    {
        const QSqlDatabase db =
            ConnectionSpec::parse(withOptions(morvat::testing::postgreSqlUri(), options))
                .open(QStringLiteral("limits"));
        // Read back from the connection, so that the removal uses the name open() really
        // registered.
        name = db.connectionName();
        use(db);
    }
    QSqlDatabase::removeDatabase(name);
}

// On failure the driver's error text is returned in place of the value, so the comparison in the
// test fails and prints the reason.
QString show(const QSqlDatabase& db, const QString& setting)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SHOW ") + setting) || !query.next())
        return query.lastError().text();
    return query.value(0).toString();
}

TEST(PgSessionLimitsPostgreSQL, TheServerHoldsTheSessionsBounds)
{
    MORVAT_REQUIRE_POSTGRESQL();
    withServer(QStringLiteral("lock_timeout=1234&statement_timeout=4321&idle_in_transaction_"
                              "session_timeout=5555"),
               [](const QSqlDatabase& db) {
                   // SHOW gives a time in the largest unit that divides it exactly: 1234 stays in
                   // milliseconds, while the default 300000 is printed as "5min" further down.
                   EXPECT_EQ(show(db, QStringLiteral("lock_timeout")), QStringLiteral("1234ms"));
                   EXPECT_EQ(show(db, QStringLiteral("statement_timeout")),
                             QStringLiteral("4321ms"));
                   EXPECT_EQ(show(db, QStringLiteral("idle_in_transaction_session_timeout")),
                             QStringLiteral("5555ms"));
                   // With no response_timeout in the alias the client's bound follows the
                   // statement's: 4321 + 60000 = 64321 ms. The server thus has a minute to report
                   // its own cancellation before the client gives up.
                   EXPECT_EQ(PgSessionLimits::responseTimeoutOf(db), 4321 + 60'000);
               });
    withServer(QStringLiteral("response_timeout=777"), [](const QSqlDatabase& db) {
        EXPECT_EQ(show(db, QStringLiteral("statement_timeout")), QStringLiteral("5min"));
        // A response_timeout that is given counts as it stands, with no minute added, even though
        // 777 ms is far below the statement's five minutes.
        EXPECT_EQ(PgSessionLimits::responseTimeoutOf(db), 777);
    });
}

TEST(PgSessionLimitsPostgreSQL, ARequestPastTheResponseBoundLosesTheConnection)
{
    MORVAT_REQUIRE_POSTGRESQL();
    withServer(QStringLiteral("response_timeout=300"), [](const QSqlDatabase& db) {
        {
            // The watch lasts as long as this object. The inner block ends it before `after` runs,
            // so the failure of `after` comes from a lost connection and not from a second cut.
            const direct::ResponseDeadline deadline(db);
            QSqlQuery within(db);
            EXPECT_TRUE(within.exec(QStringLiteral("SELECT 1")))
                << within.lastError().text().toStdString();
            QSqlQuery past(db);
            // The sleep of 5 s goes past the 300 ms bound but stays well below the server's
            // default statement_timeout, so the client's bound is what ends it.
            EXPECT_FALSE(past.exec(QStringLiteral("SELECT pg_sleep(5)")));
        }
        QSqlQuery after(db);
        EXPECT_FALSE(after.exec(QStringLiteral("SELECT 1")));
    });
    // A shorter bound watched while a longer one is still watched is kept too.
    withServer(QStringLiteral("response_timeout=60000"), [](const QSqlDatabase& patient) {
        // The 60000 ms bound is registered first and the 300 ms one later. A watch that kept
        // waiting for the first would let the 5 s sleep finish, and the query inside would
        // succeed.
        const direct::ResponseDeadline longer(patient);
        withServer(QStringLiteral("response_timeout=300"), [](const QSqlDatabase& db) {
            const direct::ResponseDeadline deadline(db);
            QSqlQuery past(db);
            EXPECT_FALSE(past.exec(QStringLiteral("SELECT pg_sleep(5)")));
        });
        // Losing the inner connection must leave the other watched one usable.
        QSqlQuery within(patient);
        EXPECT_TRUE(within.exec(QStringLiteral("SELECT 1")))
            << within.lastError().text().toStdString();
    });
    // Without a deadline the same connection's bound cuts nothing.
    withServer(QStringLiteral("response_timeout=300"), [](const QSqlDatabase& db) {
        // The sleep takes twice the bound. The alias just supplies the number; it takes a
        // ResponseDeadline to enforce it.
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT pg_sleep(0.6)")))
            << query.lastError().text().toStdString();
    });
}

}  // namespace
