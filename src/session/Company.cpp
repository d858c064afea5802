/*
 * Vets a company code twice over: first as text, then against the GN_EMPRE table. companyCode()
 * needs no database. The requireCompany() that takes a ConnectionSpec opens a connection for this
 * one check and hands it to the overload that runs the query.
 */
#include "session/Company.h"

#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdint>
#include <limits>

#include "rtl/Exception.h"

namespace session {

int companyCode(const QString& text)
{
    // toInt() clears `numeric` for text that is empty, not a number or too large for an int; the
    // range test refuses the rest, so "40000" reads as an int but fails for being above 32767.
    bool numeric = false;
    const int code = text.trimmed().toInt(&numeric);
    if (!numeric || code < std::numeric_limits<std::int16_t>::min() ||
        code > std::numeric_limits<std::int16_t>::max()) {
        throw rtl::Exception(
            QStringLiteral("--company '%1' no es un código de empresa válido").arg(text));
    }
    return code;
}

void requireCompany(const QSqlDatabase& db, const QString& description, int code)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM GN_EMPRE WHERE COD_EMPR = ?"));
    query.addBindValue(code);
    if (!query.exec()) {
        throw rtl::EDatabaseError(QStringLiteral("No se pudo leer la tabla de empresas de %1: %2")
                                      .arg(description, query.lastError().text()));
    }
    if (!query.next())
        throw rtl::Exception(
            QStringLiteral("No existe la empresa %1 en la base de datos.").arg(code));
}

void requireCompany(const direct::ConnectionSpec& spec, int code)
{
    QSqlDatabase db = spec.open(QStringLiteral("company-check"));
    const QString connection = db.connectionName();
    // Runs on return and when the check raises. Qt wants no handle left on a connection being
    // removed, so `db` is emptied first, which is why the connection's name was copied beforehand.
    const auto removed = qScopeGuard([&] {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    });
    requireCompany(db, spec.describe(), code);
}

}  // namespace session
