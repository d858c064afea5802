#include "direct/PgSessionLimits.h"

#include <QSqlDriver>
#include <QVariant>

#include <algorithm>
#include <limits>

#include "rtl/Exception.h"

namespace direct {
namespace {

// Where the response bound travels with a connection: its driver object
// lives exactly as long as the connection.
constexpr char kResponseTimeoutProperty[] = "morvatResponseTimeout";
// Leaves the server time to end a slow statement itself, before the client gives up the whole
// connection.
constexpr int kResponseMargin = 60'000;

}  // namespace

bool PgSessionLimits::set(QStringView key, const QString& value)
{
    // Member pointers let one parse and one range check serve every name.
    const struct {
        QStringView name;
        int PgSessionLimits::*field;
    } options[] = {
        {u"lock_timeout", &PgSessionLimits::m_lockTimeout},
        {u"statement_timeout", &PgSessionLimits::m_statementTimeout},
        {u"idle_in_transaction_session_timeout", &PgSessionLimits::m_idleInTransaction},
        {u"keepalives_idle", &PgSessionLimits::m_keepalivesIdle},
        {u"keepalives_interval", &PgSessionLimits::m_keepalivesInterval},
        {u"keepalives_count", &PgSessionLimits::m_keepalivesCount},
        {u"tcp_user_timeout", &PgSessionLimits::m_tcpUserTimeout},
        {u"response_timeout", &PgSessionLimits::m_responseTimeout},
    };
    const auto option = std::find_if(std::begin(options), std::end(options),
                                     [key](const auto& known) { return known.name == key; });
    if (option == std::end(options))
        return false;
    // toInt() also refuses an empty text, a unit as in "30s" and a number beyond int; the field
    // then keeps its earlier value.
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number <= 0) {
        throw rtl::EDatabaseError(
            QStringLiteral("La opción %1 del URI de PostgreSQL debe ser un número entero mayor "
                           "que cero y es \"%2\".")
                .arg(key, value));
    }
    this->*(option->field) = number;
    return true;
}

QStringList PgSessionLimits::connectOptions() const
{
    // The single quotes keep the three -c settings, which are separated by spaces, one value for
    // libpq's parser.
    return {
        QStringLiteral("keepalives=1"),
        QStringLiteral("keepalives_idle=%1").arg(m_keepalivesIdle),
        QStringLiteral("keepalives_interval=%1").arg(m_keepalivesInterval),
        QStringLiteral("keepalives_count=%1").arg(m_keepalivesCount),
        QStringLiteral("tcp_user_timeout=%1").arg(m_tcpUserTimeout),
        QStringLiteral("options='-c lock_timeout=%1 -c statement_timeout=%2 "
                       "-c idle_in_transaction_session_timeout=%3'")
            .arg(m_lockTimeout)
            .arg(m_statementTimeout)
            .arg(m_idleInTransaction),
    };
}

void PgSessionLimits::recordOn(const QSqlDatabase& db) const
{
    // Added in 64 bits and capped: the default 300000 gives 360000, while 2147483647 + 60000 would
    // overflow an int.
    const int response =
        m_responseTimeout > 0
            ? m_responseTimeout
            : static_cast<int>(std::min<qint64>(qint64{m_statementTimeout} + kResponseMargin,
                                                std::numeric_limits<int>::max()));
    db.driver()->setProperty(kResponseTimeoutProperty, response);
}

void PgSessionLimits::copyRecord(const QSqlDatabase& source, const QSqlDatabase& db)
{
    db.driver()->setProperty(kResponseTimeoutProperty, responseTimeoutOf(source));
}

int PgSessionLimits::responseTimeoutOf(const QSqlDatabase& db)
{
    // A property never set reads as an invalid QVariant, whose toInt() is 0.
    const QSqlDriver* driver = db.driver();
    return driver ? driver->property(kResponseTimeoutProperty).toInt() : 0;
}

}  // namespace direct
