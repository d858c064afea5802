/*
 * Prepares a database that the log can be written to and reads the log rows back for the tests.
 * The prepare step opens the connection, creates the schema, adds the program row and then sets up
 * the application server and its session with the same database parameters. After that, iniciar
 * starts the log and filasLog shows what reached the table.
 */
#include "LogBaseDatos.h"

#include <QSqlError>
#include <QSqlQuery>

#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Schema.h"
#include "remote/SessionValues.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {

void LogBaseDatosTest::prepare()
{
    DirectBackendTest::prepare();
    // The schema and the insert below use this connection, so it has to be open first.
    database().open();
    appserver::Schema().ensure(database().sqlDatabase());
    ejecutar(u"INSERT INTO GN_PROGR (COD_PROG, NOM_PROG) VALUES ('MNmPvaca', 'Vacaciones')"_s);
    define(m_conexion);

    appserver::MNmPvacaServer::registerIn(m_registro);
    remote::SessionValues sesion;
    sesion.protocol = u"local"_s;
    sesion.alias = database().param(direct::kDatabaseParam);
    sesion.server = database().param(direct::kServerParam);
    sesion.user = database().param(direct::kUserNameParam);
    sesion.password = database().param(direct::kPasswordParam);
    m_dcom.setServerName(appserver::MNmPvacaServer::kServerName.toString());
    m_dcom.setSession(sesion);
}

void LogBaseDatosTest::ejecutar(const QString& sentencia)
{
    QSqlQuery query(database().sqlDatabase());
    ASSERT_TRUE(query.exec(sentencia)) << query.lastError().text().toStdString();
}

QVariant LogBaseDatosTest::escalar(const QString& sentencia)
{
    QSqlQuery query(database().sqlDatabase());
    // ASSERT macros work only in void functions, so a failed query is recorded here and an invalid
    // value returned, the same as for a result without rows.
    if (!query.exec(sentencia)) {
        ADD_FAILURE() << query.lastError().text().toStdString();
        return {};
    }
    return query.next() ? query.value(0) : QVariant();
}

QList<FilaLog> LogBaseDatosTest::filasLog()
{
    QSqlQuery query(database().sqlDatabase());
    // The columns are read by position below, so the list and the reads have to change together.
    // The ORDER BY gives the tests a fixed row order.
    EXPECT_TRUE(query.exec(
        u"SELECT COD_USUA, COD_PROG, COD_EMPR, RMT_LOGP, RMT_THRD, ACT_HORA, FEC_PROC, ACT_ESTA, "
        u"TXT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO"_s))
        << query.lastError().text().toStdString();
    QList<FilaLog> filas;
    while (query.next()) {
        filas.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                      query.value(3).toInt(), query.value(4).toInt(), query.value(5).toDouble(),
                      query.value(6).toDouble(), query.value(7).toString(),
                      query.value(8).toString()});
    }
    return filas;
}

void LogBaseDatosTest::iniciar(bool cache, std::int32_t hilo)
{
    const rtl::DateTime proceso = Fecha(2024, 3, 15);
    // Both calls take the same arguments, so cached and direct runs can be compared.
    if (cache) {
        m_library.InicLogCache(u"mnmpvaca"_s, 3, 77, m_conexion, u"ana"_s, proceso, QString(),
                               hilo);
    } else {
        m_library.InicLog(u"mnmpvaca"_s, 3, 77, m_conexion, u"ana"_s, proceso, QString(), hilo);
    }
}

}  // namespace gnlibre_test
