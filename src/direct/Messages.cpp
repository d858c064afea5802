/*
 * Builds the Spanish texts of the errors raised by the direct database code, one function for each
 * kind of failure. The functions keep no state, raise nothing and insert their arguments
 * unaltered, so a caller has to scrub driver text before passing it in.
 */
#include "direct/Messages.h"

namespace direct::messages {

QString unknownDriver(const QString& driverId)
{
    // The identifier is quoted so that an empty or padded one can be seen in the message.
    return QStringLiteral(
               "Controlador de base de datos desconocido: '%1' (se esperaba MSSQL, "
               "ORA, PG o SQLITE)")
        .arg(driverId);
}

QString connectionChangeWhileOpen(const QString& connection)
{
    return QStringLiteral("%1: no se puede cambiar la definición de una conexión abierta")
        .arg(connection);
}

QString notConnected(const QString& connection)
{
    return QStringLiteral("%1: la conexión no está abierta").arg(connection);
}

QString openFailed(const QString& connection, const QString& reason)
{
    // Both values go into one arg() call, which fills the places in a single pass: a file name
    // such as "a%2.db" is shown as it is and does not swallow the reason.
    return QStringLiteral("No se pudo abrir la base de datos %1: %2").arg(connection, reason);
}

QString transactionActive(const QString& connection)
{
    return QStringLiteral("%1: ya hay una transacción abierta").arg(connection);
}

QString noTransaction(const QString& connection)
{
    return QStringLiteral("%1: no hay una transacción abierta").arg(connection);
}

QString transactionFailed(const QString& connection, const QString& step, const QString& reason)
{
    // `step` is a noun phrase with its article, since the sentence is built around it: "la
    // confirmación" gives "falló la confirmación de la transacción".
    return QStringLiteral("%1: falló %2 de la transacción: %3").arg(connection, step, reason);
}

QString statementFailed(const QString& owner, const QString& reason, const QString& statement)
{
    // The statement comes last and on a line of its own, so a long or multi-line one does not
    // separate the owner from the reason.
    return QStringLiteral("%1: error al ejecutar la sentencia: %2\nSentencia: %3")
        .arg(owner, reason, statement);
}

QString fetchFailed(const QString& reason)
{
    return QStringLiteral("Error al leer las filas del resultado: %1").arg(reason);
}

QString prefixed(const QString& owner, const QString& message)
{
    return QStringLiteral("%1: %2").arg(owner, message);
}

QString noConnection(const QString& query)
{
    return QStringLiteral("%1: la consulta no tiene conexión").arg(query);
}

QString noResultSet(const QString& query)
{
    return QStringLiteral("%1: la sentencia no devuelve filas; use ExecSQL").arg(query);
}

QString noCachedUpdates(const QString& query)
{
    return QStringLiteral("%1: la consulta no guarda sus cambios en caché").arg(query);
}

QString noUpdateTable(const QString& query)
{
    return QStringLiteral("%1: no se sabe en qué tabla escribir las filas").arg(query);
}

QString arrayParam()
{
    return QStringLiteral("Un arreglo no se puede enviar como valor de un parámetro");
}

QString sectionError(const QString& problem, int line)
{
    // The number goes in first because its digits cannot form a place marker; the free text goes
    // in last, so no later arg() searches it for one.
    return QStringLiteral("Sección condicional mal formada en la línea %1 de la sentencia: %2")
        .arg(line)
        .arg(problem);
}

QString invalidIdentifier(const QString& name)
{
    return QStringLiteral("Nombre de tabla o columna no válido: '%1'").arg(name);
}

QString valueNotReadable(const QString& value, const QString& typeName)
{
    return QStringLiteral("El valor '%1' leído de la base de datos no es de tipo %2")
        .arg(value, typeName);
}

}  // namespace direct::messages
