/*
 * Checks where the library's connection settings come from: the MSSQL version in a settings file,
 * the defaults of DBGnLibre, and DefinirDBGnLibre with either a session alias or separate values.
 * The tests that open a database run on SQLite and PostgreSQL, and they also check that the
 * password stays out of the stored database parameter and of the error message.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "LogBaseDatos.h"
#include "db/Field.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/Exception.h"
#include "support/PgEnvironment.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

// Settings file of the test's own: MORVAT_TEXTOS_INI points at it while
// the object lives.
class TextosIni {
public:
    // The old value is read in the initialisers, before the body overwrites it. Whether the
    // variable existed is kept apart, because an unset and an empty variable both read as an empty
    // array.
    TextosIni() : m_previo(qgetenv(kVariable)), m_habia(qEnvironmentVariableIsSet(kVariable))
    {
        qputenv(kVariable, ruta().toUtf8());
    }
    // Puts back the exact earlier state, so an unset variable does not come back as an empty one.
    ~TextosIni()
    {
        if (m_habia) {
            qputenv(kVariable, m_previo);
        } else {
            qunsetenv(kVariable);
        }
    }
    QString ruta() const { return m_carpeta.filePath(u"Textos.ini"_s); }
    // Truncating drops the previous case's text, and the file is closed on return, before the
    // library reads it.
    void escribir(const QString& texto) const
    {
        QFile archivo(ruta());
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        archivo.write(texto.toUtf8());
    }

private:
    static constexpr const char* kVariable = "MORVAT_TEXTOS_INI";
    QTemporaryDir m_carpeta;
    QByteArray m_previo;
    bool m_habia;
};

// One library object sees each new content in turn, so the value cannot be cached. A missing file,
// section or key and a value that is not a number all give 65.
TEST_F(GnLibreTest, VersionMSSQLSeLeeEnCadaLlamadaY65PorOmision)
{
    const TextosIni textos;
    EXPECT_EQ(m_library.VersionMSSQL(), 65) << "no file";
    struct Caso {
        QString contenido;
        std::int16_t version;
    };
    // The first case also shows that section and key are found whatever their case: [Version] with
    // mssql gives 80.
    const Caso casos[] = {
        {u"[Version]\nmssql = 80\n"_s, 80},
        {u"[VERSION]\nMSSQL=noventa\n"_s, 65},
        {u"[VERSION]\nORA=10\n"_s, 65},
        {u"[Otra]\nMSSQL=90\n"_s, 65},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.contenido.toStdString());
        textos.escribir(caso.contenido);
        EXPECT_EQ(m_library.VersionMSSQL(), caso.version);
    }
}

// Comparing the whole parameter list means that a default server, user or password added later
// would fail here.
TEST_F(GnLibreTest, DBGnLibreNoTraeServidorNiUsuarioNiClave)
{
    const OMorvatOPR::LvDatabase& conexion = m_library.DBGnLibre();
    EXPECT_EQ(conexion.objectName(), u"DBGnLibre"_s);
    EXPECT_EQ(conexion.paramNames(), QStringList{u"DriverID"_s});
    EXPECT_EQ(conexion.driverName(), u"MSSQL"_s);
    EXPECT_FALSE(conexion.lvTransac());
    const QList<direct::TypeMapRule> reglas{{db::FieldType::Bcd, db::FieldType::Float},
                                            {db::FieldType::WideString, db::FieldType::String}};
    EXPECT_EQ(conexion.mapRules(), reglas);
}

using ConexionTest = LogBaseDatosTest;

// The alias a session gives for this test's database, the PostgreSQL one
// as a URI that carries the password.
QString aliasDeSesion(const direct::Database& definida, bool postgreSql)
{
    if (!postgreSql) {
        return u"sqlite:"_s + definida.param(direct::kDatabaseParam);
    }
    QUrl uri(morvat::testing::postgreSqlUri());
    // Only the path changes, so the environment's host, user and password stay in the URI while it
    // points at this test's database.
    uri.setPath(u"/"_s + definida.param(direct::kDatabaseParam));
    return uri.toString();
}

// Server, user and password are passed empty, so whatever the login needs has to come out of the
// alias.
TEST_P(ConexionTest, DefinidaDesdeLaSesionAbreYConsultaSinGuardarLaClave)
{
    m_library.DefinirDBGnLibre(aliasDeSesion(database(), isPostgreSql()), QString(), QString(),
                               QString());
    OMorvatOPR::LvDatabase& conexion = m_library.DBGnLibre();
    EXPECT_EQ(conexion.driverName(), isPostgreSql() ? u"PG"_s : u"SQLITE"_s);
    if (isPostgreSql()) {
        EXPECT_FALSE(conexion.param(direct::kDatabaseParam).contains(password()));
    }
    OMorvatOPR::LvQuery& consulta = m_library.QryTemporal();
    consulta.setSql({u"SELECT COD_PROG FROM GN_PROGR"_s});
    // Nothing opened the connection before this; opening the query does it.
    consulta.open();
    EXPECT_TRUE(conexion.connected());
    EXPECT_EQ(consulta.fieldByName(u"COD_PROG"_s)->asString(), u"MNmPvaca"_s);
}

// The message must leave out the rejected password but still name the connection, so that a failed
// login can be traced.
TEST_P(ConexionTest, UnaClaveRechazadaNoApareceEnElMensaje)
{
    if (!isPostgreSql()) {
        GTEST_SKIP() << "a SQLite file has no login";
    }
    const QString clave = u"clave-equivocada-7731"_s;
    m_library.DefinirDBGnLibre(database().param(direct::kDatabaseParam),
                               database().param(direct::kServerParam),
                               database().param(direct::kUserNameParam), clave);
    try {
        // Defining the connection stands outside the try block: the login is attempted, and
        // refused, only on opening.
        m_library.DBGnLibre().open();
        FAIL() << "the login was accepted";
    } catch (const rtl::EDatabaseError& error) {
        EXPECT_FALSE(error.message().contains(clave)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(u"DBGnLibre"_s)) << error.message().toStdString();
    }
}

MORVAT_INSTANTIATE_BACKENDS(ConexionTest);

}  // namespace
}  // namespace gnlibre_test
