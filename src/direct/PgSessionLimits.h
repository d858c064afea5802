#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace direct {

// How long a PostgreSQL session may wait, so that a lock another session
// keeps (a clerk's run suspended with Ctrl-Z), a runaway statement or a
// frozen or vanished server ends in a failure instead of a wait without end.
// Each bound is an option of the postgresql:// alias under its name, a whole
// number above 0:
//
//  lock_timeout (ms, 30 s)     any lock held by another session, advisory
//                              locks included
//  statement_timeout (ms, 5 min)  one statement, counted by the server
//  idle_in_transaction_session_timeout (ms, 10 min)  this session's own
//                              transaction left open with nothing running: the
//                              server ends the session and frees its locks
//  keepalives_idle, keepalives_interval (s, 30 and 10), keepalives_count (3),
//  tcp_user_timeout (ms, 60 s) TCP's own probes of a server whose machine or
//                              network is gone (not used over a local socket)
//  response_timeout (ms, statement_timeout + 1 min)  the client's own bound
//                              on a request (ResponseDeadline.h): a server
//                              process that is stopped still has its
//                              machine answer TCP, and counts no time for
//                              statement_timeout
class PgSessionLimits {
public:
    // Takes alias option `key`. False when it is no option of these; raises
    // rtl::EDatabaseError with a Spanish message when its value is not a
    // whole number above 0.
    bool set(QStringView key, const QString& value);

    // libpq connection options ("key=value"): keepalives and the server
    // settings of the session, which go with the login, so they hold from
    // the session's first statement and cost no round trip.
    QStringList connectOptions() const;

    // Records the response bound with the open connection `db`, for
    // ResponseDeadline.
    void recordOn(const QSqlDatabase& db) const;
    // Records on `db`, another connection of the same session, the response
    // bound recorded on `source`.
    static void copyRecord(const QSqlDatabase& source, const QSqlDatabase& db);
    // The response bound recorded on `db`, in ms; 0 when none was.
    static int responseTimeoutOf(const QSqlDatabase& db);

private:
    int m_lockTimeout = 30'000;
    int m_statementTimeout = 300'000;
    int m_idleInTransaction = 600'000;
    int m_keepalivesIdle = 30;
    int m_keepalivesInterval = 10;
    int m_keepalivesCount = 3;
    int m_tcpUserTimeout = 60'000;
    int m_responseTimeout = 0;  // 0: statement_timeout + 1 min
};

}  // namespace direct
