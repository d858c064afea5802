/*
 * Builds the module's connection and its general query, points the connection at a chosen database
 * and prepares each new session. crearComponentesConexion must run before the other connection
 * methods, which dereference the pointers it sets. DefinirDBGnLibre closes the connection and
 * rewrites its parameters but does not reopen it; once a later open succeeds, the afterConnect
 * handler runs the session statements for the driver in use. VersionMSSQL stands apart and only
 * reads an ini file.
 */
#include <QUrl>

#include "direct/ConnectionSpec.h"
#include "module/UGnLibre/SentenciasLog.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/IniFile.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// Answered by VersionMSSQL when the ini file has no such value.
constexpr int kVersionMssqlPorOmision = 65;

// Expects an alias without leading blanks, since it tests the very start of the text; the caller
// trims it first.
bool esUriPostgreSql(const QString& pStAlias)
{
    return pStAlias.startsWith(u"postgresql://", Qt::CaseInsensitive) ||
           pStAlias.startsWith(u"postgres://", Qt::CaseInsensitive);
}

}  // namespace

void TDtmGnLibre::crearComponentesConexion()
{
    m_dbGnLibre = new OMorvatOPR::LvDatabase(this);
    m_dbGnLibre->setObjectName(u"DBGnLibre"_s);
    m_dbGnLibre->setParam(direct::kDriverIdParam, u"MSSQL"_s);
    // The type list of the dataset engine folds formatted BCD into BCD and
    // time stamps into date-times, so two rules cover the suite's four.
    m_dbGnLibre->setMapRules({{db::FieldType::Bcd, db::FieldType::Float},
                              {db::FieldType::WideString, db::FieldType::String}});
    m_dbGnLibre->setLvTransac(false);
    m_dbGnLibre->setLvIsolationLevel(0);
    // Assigned once here. DefinirDBGnLibre does not set it again, so it has to serve every driver
    // the connection is later pointed at.
    m_dbGnLibre->afterConnect = [this](direct::Database& conexion) {
        DBGnLibreAfterConnect(conexion);
    };

    m_qryTemporal = new OMorvatOPR::LvQuery(this);
    m_qryTemporal->setObjectName(u"QryTemporal"_s);
    m_qryTemporal->setConnection(m_dbGnLibre);
}

OMorvatOPR::LvDatabase& TDtmGnLibre::DBGnLibre() const
{
    return *m_dbGnLibre;
}

OMorvatOPR::LvQuery& TDtmGnLibre::QryTemporal() const
{
    return *m_qryTemporal;
}

void TDtmGnLibre::DefinirDBGnLibre(const QString& pStAlias, const QString& pStServidor,
                                   const QString& pStUsuario, const QString& pStClave)
{
    // Parsed before the connection is touched: if parsing throws, the present connection stays
    // open with its old parameters.
    const direct::ConnectionSpec destino =
        direct::ConnectionSpec::parse(pStAlias, pStServidor, pStUsuario, pStClave);
    m_dbGnLibre->close();
    // The SQLite branch sets only driver and database, so without this the server, user and
    // password of an earlier target would stay behind.
    m_dbGnLibre->clearParams();
    m_dbGnLibre->setParam(direct::kDriverIdParam, destino.driverId());
    if (destino.driver() == direct::ConnectionSpec::Driver::Sqlite) {
        m_dbGnLibre->setParam(direct::kDatabaseParam, destino.databaseName());
        return;
    }
    // The database name appears in the connection's messages; a password
    // written into the alias must not.
    QString baseDeDatos = pStAlias.trimmed();
    QString clave = pStClave;
    if (esUriPostgreSql(baseDeDatos)) {
        QUrl uri(baseDeDatos);
        // A password passed as an argument wins over the one in the URI, which is removed from the
        // database name in both cases. QUrl decodes it on the way out, so a%40b becomes a@b.
        if (clave.isEmpty()) {
            clave = uri.password();
        }
        uri.setPassword(QString());
        baseDeDatos = uri.toString();
    }
    m_dbGnLibre->setParam(direct::kDatabaseParam, baseDeDatos);
    m_dbGnLibre->setParam(direct::kServerParam, pStServidor);
    m_dbGnLibre->setParam(direct::kUserNameParam, pStUsuario);
    m_dbGnLibre->setParam(direct::kPasswordParam, clave);
}

void TDtmGnLibre::DBGnLibreAfterConnect(direct::Database& Sender)
{
    for (const QString& sentencia : UGnLibre::SentenciasDeSesion(Sender.driverName())) {
        Sender.execSQL(sentencia);
    }
}

std::int16_t TDtmGnLibre::VersionMSSQL() const
{
    const rtl::IniFile textos(rtl::TextosIniPath());
    // The ini value has to fit in 16 bits, at most 32767, because the cast does not check it.
    return static_cast<std::int16_t>(
        textos.readInteger(u"VERSION"_s, u"MSSQL"_s, kVersionMssqlPorOmision));
}

}  // namespace UGnLibre
