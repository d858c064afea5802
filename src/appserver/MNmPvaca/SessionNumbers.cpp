#include "appserver/MNmPvaca/SessionNumbers.h"

#include "appserver/MNmPvaca/Sql.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

// One row; the checks keep it single and its numbers within 32 bits.
constexpr QStringView kCreateCounter =
    u"CREATE TABLE IF NOT EXISTS GN_SESIO ("
    u"COD_SESI SMALLINT NOT NULL PRIMARY KEY CHECK (COD_SESI = 1), "
    u"ULT_SESI INTEGER NOT NULL CHECK (ULT_SESI BETWEEN 1 AND 2147483647))";

// One statement takes the next number: its row lock (PostgreSQL) or the write
// lock (SQLite) orders concurrent clients, and it needs no transaction around
// it, which on SQLite could not be upgraded from reading to writing.
constexpr QStringView kNextNumber =
    u"INSERT INTO GN_SESIO (COD_SESI, ULT_SESI) VALUES (1, 1) "
    u"ON CONFLICT (COD_SESI) DO UPDATE SET ULT_SESI = GN_SESIO.ULT_SESI + 1 "
    u"RETURNING ULT_SESI";

void ensureCounter(const QSqlDatabase& db)
{
    try {
        execute(db, kCreateCounter.toString());
    } catch (const rtl::EDatabaseError&) {
        // Two first clients may create the table at once; PostgreSQL then
        // refuses the later one, which finds the table on its second try.
        execute(db, kCreateCounter.toString());
    }
}

}  // namespace

rtl::Variant obtenerSesion(const QSqlDatabase& db)
{
    ensureCounter(db);
    QSqlQuery query = prepare(db, kNextNumber.toString());
    execute(query);
    if (!query.next()) {
        throw rtl::EDatabaseError(
            QStringLiteral("El servidor de aplicaciones no obtuvo un número de sesión."));
    }
    return rtl::Variant(static_cast<std::int32_t>(query.value(0).toLongLong()));
}

}  // namespace appserver
