/*
 * Exercises the flag log from start to close: InicBanderas takes hold of a text file,
 * GenerarBandera appends one line to it and then one numbered row to GN_DLOGF, and CerrarBanderas
 * lets go of the file and the query. The fixture only starts the error log and chooses a path, so
 * a test opens the flag log itself. Results are checked as file bytes, as rows and as the stored
 * counter. The last two tests look at the fields InicBanderas fills in when no error log was
 * started.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "LibreriaBaseDatos.h"
#include "module/UGnLibre/BloqueoArchivo.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/Exception.h"

using UGnLibre::TDtmGnLibre;

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

// A file that is missing or cannot be read gives the same empty array as an empty file, so the
// failure shows up in the caller's comparison with the expected text.
QByteArray contenido(const QString& ruta)
{
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray();
}

// The log file is expected in the system's encoding. Text such as "ñandú" has to go through the
// same conversion before bytes are compared, because "ñ" is two bytes in UTF-8 but one in Latin-1.
QByteArray enElSistema(const QString& texto)
{
    QStringEncoder codificador(QStringConverter::System);
    return codificador(texto);
}

// Counts the children of DBGnLibre by object name, so a query that outlives its log is noticed: 1
// while a log is open, 0 after it is closed.
int consultasDeBanderas(const TDtmGnLibre& libreria)
{
    return static_cast<int>(
        libreria.DBGnLibre().findChildren<OMorvatOPR::LvQuery*>(u"QrTemporalB"_s).size());
}

// Fields stand in the order of the SELECT in filasBanderas, which fills them by position. Change
// both together.
struct FilaBandera {
    QString usuarioAuditoria;
    double hora = 0;
    QString estado;
    int empresa = 0;
    int log = 0;
    QString usuario;
    QString programa;
    double proceso = 0;
    int numero = 0;
    QString texto;
};

// A flag log over the test's database, after a server-mode start of the
// error log (company 3, log 77, user "ana", program "MNmPvaca").
class BanderaTest : public LibreriaBaseDatosTest {
protected:
    // The base prepares the library and the database first; the clock is fixed before the error
    // log starts, so that ACT_HORA can be compared with an exact time.
    void prepare() override
    {
        LibreriaBaseDatosTest::prepare();
        ASSERT_TRUE(m_carpeta.isValid());
        // The folders banderas/2024/03 do not exist in the new temporary folder, so the first
        // start on this path also has to create them.
        m_ruta = m_carpeta.filePath(u"banderas/2024/03/MNmPvaca.txt"_s);
        m_library.setClock([] { return Fecha(2024, 3, 15, 10, 30); });
        iniciar();
    }
    // Passes the user "otro", which differs from the error log's "ana", so that a row shows which
    // of the two was used.
    void iniciarBanderas() { m_library.InicBanderas(m_ruta, m_conexion, u"otro"_s, kProceso); }
    // Reads through the fixture's connection and not through DBGnLibre. Ordering by RMT_FLAG puts
    // flag i + 1 at index i. A failed query is recorded as a failure and gives an empty list.
    QList<FilaBandera> filasBanderas()
    {
        QSqlQuery query(database().sqlDatabase());
        EXPECT_TRUE(query.exec(
            u"SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
            u"FEC_PROC, RMT_FLAG, TXT_FLAG FROM GN_DLOGF ORDER BY RMT_FLAG"_s));
        QList<FilaBandera> filas;
        while (query.next()) {
            // Only COD_USUA and COD_PROG are trimmed, so padding in those columns does not matter;
            // stray blanks in the flag's text or in ACT_USUA would still fail a comparison.
            filas.append({query.value(0).toString(), query.value(1).toDouble(),
                          query.value(2).toString(), query.value(3).toInt(), query.value(4).toInt(),
                          query.value(5).toString().trimmed(), query.value(6).toString().trimmed(),
                          query.value(7).toDouble(), query.value(8).toInt(),
                          query.value(9).toString()});
        }
        return filas;
    }

    // One day before the clock's date, so a mix-up of FEC_PROC and ACT_HORA cannot go unnoticed.
    static inline const rtl::DateTime kProceso = Fecha(2024, 3, 14);
    QTemporaryDir m_carpeta;
    QString m_ruta;
};

// Two flags must give two lines ending in CR LF and two rows numbered 1 and 2, with the file held
// from the start until the close.
TEST_P(BanderaTest, CadaBanderaEsUnaLineaYUnaFilaNumerada)
{
    iniciarBanderas();
    EXPECT_TRUE(m_library.gBoBanderasAbierto);
    EXPECT_TRUE(m_library.ArchivoenUso(m_ruta)) << "held while the log is open";

    m_library.GenerarBandera(u"Inicio del proceso"_s);
    m_library.GenerarBandera(u"Empleado 1010: ñandú"_s);
    EXPECT_EQ(contenido(m_ruta), enElSistema(u"Inicio del proceso\r\nEmpleado 1010: ñandú\r\n"_s));

    const QList<FilaBandera> filas = filasBanderas();
    ASSERT_EQ(filas.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const FilaBandera& fila = filas[i];
        EXPECT_EQ(fila.numero, i + 1);
        EXPECT_EQ(fila.usuarioAuditoria, u"ana"_s) << "the log's user, not InicBanderas'";
        EXPECT_EQ(fila.usuario, u"ana"_s);
        EXPECT_EQ(fila.programa, u"MNmPvaca"_s);
        EXPECT_EQ(fila.empresa, 3);
        EXPECT_EQ(fila.log, 77);
        EXPECT_EQ(fila.estado, u"A"_s);
        EXPECT_DOUBLE_EQ(fila.hora, Fecha(2024, 3, 15, 10, 30));
        EXPECT_DOUBLE_EQ(fila.proceso, kProceso);
    }
    EXPECT_EQ(filas[1].texto, u"Empleado 1010: ñandú"_s);
    // The counter keeps the last number given out, here the same 2 as the highest RMT_FLAG.
    EXPECT_EQ(contador(3, u"GN_DLOGF"_s), 2);

    m_library.CerrarBanderas(0, 0);
    EXPECT_FALSE(m_library.gBoBanderasAbierto);
    EXPECT_FALSE(m_library.ArchivoenUso(m_ruta)) << "released by CerrarBanderas";
}

// Pins the INSERT character by character, runs of blanks included. The adjacent literals join into
// one string, so rewrapping them must keep the blanks at each join.
TEST_P(BanderaTest, LaFilaSeInsertaConElTextoDeLaSuiteEnUnaSolaLinea)
{
    iniciarBanderas();
    m_library.GenerarBandera(u"uno"_s);
    // The query has to be looked up while the log is open, because CerrarBanderas removes it.
    const auto* banderas = m_library.DBGnLibre().findChild<OMorvatOPR::LvQuery*>(u"QrTemporalB"_s);
    ASSERT_NE(banderas, nullptr);
    EXPECT_EQ(banderas->sqlText(),
              u"INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      "
              u"COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG,                      FEC_PROC, "
              u"RMT_FLAG, TXT_FLAG )               VALUES(:PSTACT_USUA, :PDTACT_HORA,      "
              u"                :PSTACT_ESTA, :PSMCOD_EMPR,                      "
              u":PINRMT_LOGP,                                    :PSTCOD_USUA, :PSTCOD_PROG, "
              u"                     :PDTFEC_PROC, :PINRMT_FLAG,                      "
              u":PSTTXT_FLAG ) "_s);
    EXPECT_EQ(filasBanderas().size(), 1);
}

// A second library object plays the restarted process. It must append to the existing file and
// carry on the numbering from the database, since it has no memory of the first run.
TEST_P(BanderaTest, UnProcesoReiniciadoConservaLasBanderasDelDia)
{
    iniciarBanderas();
    m_library.GenerarBandera(u"primera corrida"_s);
    m_library.CerrarBanderas(0, 0);

    // The first log was closed before this point because its file is held while open. The new
    // object needs its own connection definition and its own InicLog before the flags can start.
    TDtmGnLibre reiniciado(nullptr);
    definirDBGnLibre(reiniciado);
    reiniciado.InicLog(u"mnmpvaca"_s, 3, 77, m_conexion, u"ana"_s, kProceso, QString(), 1);
    reiniciado.InicBanderas(m_ruta, m_conexion, u"ana"_s, kProceso);
    reiniciado.GenerarBandera(u"segunda corrida"_s);
    reiniciado.CerrarBanderas(0, 0);

    EXPECT_EQ(contenido(m_ruta), enElSistema(u"primera corrida\r\nsegunda corrida\r\n"_s));
    const QList<FilaBandera> filas = filasBanderas();
    ASSERT_EQ(filas.size(), 2);
    EXPECT_EQ(filas[1].numero, 2);
    EXPECT_EQ(filas[1].texto, u"segunda corrida"_s);
}

// GenerarBandera raises EInOutError whenever no log is open, both before the first start and after
// the close, and a refused flag leaves neither a line nor a row.
TEST_P(BanderaTest, CerrarLiberaElArchivoYLaConsulta)
{
    EXPECT_THROW(m_library.GenerarBandera(u"antes de iniciar"_s), rtl::EInOutError);
    EXPECT_FALSE(m_library.DBGnLibre().connected()) << "nothing reached the database";

    iniciarBanderas();
    // The second start finds the log open on the same file, so it has to release the first hold
    // before taking its own.
    iniciarBanderas();
    EXPECT_EQ(consultasDeBanderas(m_library), 1) << "a second start replaces the query";
    m_library.GenerarBandera(u"una"_s);

    m_library.CerrarBanderas(0, 0);
    EXPECT_EQ(consultasDeBanderas(m_library), 0);
    EXPECT_THROW(m_library.GenerarBandera(u"después de cerrar"_s), rtl::EInOutError);
    // Closing a log that is already closed is allowed and changes nothing.
    m_library.CerrarBanderas(0, 0);
    EXPECT_EQ(contenido(m_ruta), enElSistema(u"una\r\n"_s));
    EXPECT_EQ(filas(u"GN_DLOGF"_s), 1);
}

// A start that fails must still have closed the earlier log, and its error must carry the common
// prefix, the path and the reason. No case may leave a row behind.
TEST_P(BanderaTest, UnArchivoQueNoSePuedeAbrirDejaElRegistroCerrado)
{
    const QString archivoComun = m_carpeta.filePath(u"comun.txt"_s);
    QFile comun(archivoComun);
    ASSERT_TRUE(comun.open(QIODevice::WriteOnly));
    // The lock lasts as long as this QFile stays open, so the object has to live until the cases
    // have run.
    ASSERT_TRUE(UGnLibre::BloquearArchivo(comun)) << "held as another process would";
    const QString carpeta = m_carpeta.filePath(u"una-carpeta"_s);
    ASSERT_TRUE(QDir().mkpath(carpeta));

    struct Caso {
        const char* nombre;
        QString ruta;
        QString razon;
    };
    // The first case uses the file comun.txt as if it were a folder, so the folder cannot be
    // created; the second tries to open an existing folder as a file; the third fails on the lock
    // taken above.
    const Caso casos[] = {
        {"a file where its folder should be", archivoComun + u"/banderas.txt"_s,
         u"no se pudo crear la carpeta"_s},
        {"a folder of that name", carpeta, u"no se pudo abrir"_s},
        {"held by another process", archivoComun, u"otro proceso lo tiene en uso"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        iniciarBanderas();  // a log left open by an earlier start is closed first
        try {
            m_library.InicBanderas(caso.ruta, m_conexion, u"ana"_s, kProceso);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "opened";
        } catch (const rtl::EInOutError& error) {
            EXPECT_TRUE(error.message().startsWith(u"Error de E/S: "_s));
            EXPECT_TRUE(error.message().contains(caso.ruta)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(caso.razon)) << error.message().toStdString();
        }
        EXPECT_FALSE(m_library.gBoBanderasAbierto);
        EXPECT_FALSE(m_library.ArchivoenUso(m_ruta)) << "the earlier file was released";
        EXPECT_THROW(m_library.GenerarBandera(u"x"_s), rtl::EInOutError);
    }
    EXPECT_EQ(filas(u"GN_DLOGF"_s), 0);
}

// The file line is written before the database is touched and is not undone when the database
// fails, while the number and the row are undone together.
TEST_P(BanderaTest, UnFalloDeLaBaseTrasLaLineaNoDejaNumeroNiFila)
{
    iniciarBanderas();
    ejecutar(u"ALTER TABLE GN_DLOGF RENAME TO APARTE"_s);
    // Keeps COD_EMPR and RMT_FLAG, which finding the next number needs, so the failure comes from
    // the INSERT, which names columns that are absent here.
    ejecutar(u"CREATE TABLE GN_DLOGF (COD_EMPR SMALLINT, RMT_FLAG INTEGER)"_s);
    EXPECT_THROW(m_library.GenerarBandera(u"sin columna de texto"_s), rtl::EDatabaseError);
    EXPECT_EQ(contenido(m_ruta), enElSistema(u"sin columna de texto\r\n"_s))
        << "the line is written first";
    // The helper answers -1 when there is no counter row: the one created for this flag was rolled
    // back.
    EXPECT_EQ(contador(3, u"GN_DLOGF"_s), -1) << "the number went back with the row";
    EXPECT_FALSE(m_library.DBGnLibre().inTransaction());

    ejecutar(u"DROP TABLE GN_DLOGF"_s);
    ejecutar(u"ALTER TABLE APARTE RENAME TO GN_DLOGF"_s);
    m_library.GenerarBandera(u"de nuevo"_s);
    const QList<FilaBandera> filas = filasBanderas();
    ASSERT_EQ(filas.size(), 1);
    // The failed attempt used up no number, so this flag is 1 although its line is the second in
    // the file.
    EXPECT_EQ(filas[0].numero, 1);
}

MORVAT_INSTANTIATE_BACKENDS(BanderaTest);

// With no error log started, both codes are empty, so InicBanderas fills them from the
// executable's file name and from its user argument. The connection passed in is never defined or
// opened here.
TEST_F(GnLibreTest, SinLogIniciadoLasBanderasTomanElProgramaYElUsuarioDados)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    OMorvatOPR::LvDatabase conexion;
    m_library.gSmCodigoEmpresa = 12;
    m_library.InicBanderas(carpeta.filePath(u"f.txt"_s), conexion, u"maria"_s, Fecha(2024, 5, 2));

    EXPECT_EQ(m_library.gStCodProg, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(m_library.gStCodUsua, u"maria"_s);
    EXPECT_DOUBLE_EQ(m_library.gDtFecProc, Fecha(2024, 5, 2));
    // The array holds what the numbering needs: the company, taken from gSmCodigoEmpresa, then the
    // table, then the numbered column.
    ASSERT_TRUE(m_library.gDataIB.isArray());
    EXPECT_EQ(m_library.gDataIB.at(0).toInteger(), 12);
    EXPECT_EQ(m_library.gDataIB.at(1).toString(), u"GN_DLOGF"_s);
    EXPECT_EQ(m_library.gDataIB.at(2).toString(), u"RMT_FLAG"_s);
    EXPECT_EQ(m_library.QryTemporal().connection(), &conexion)
        << "the module's queries go to the caller's connection";
    const auto* banderas = m_library.DBGnLibre().findChild<OMorvatOPR::LvQuery*>(u"QrTemporalB"_s);
    ASSERT_NE(banderas, nullptr);
    EXPECT_EQ(banderas->connection(), &m_library.DBGnLibre()) << "the flags' stays on DBGnLibre";

    // The user argument is only a fallback: a code that is already set survives a new start, even
    // one made while the log is open.
    m_library.gStCodUsua = u"ana"_s;
    m_library.InicBanderas(carpeta.filePath(u"f.txt"_s), conexion, u"maria"_s, Fecha(2024, 5, 2));
    EXPECT_EQ(m_library.gStCodUsua, u"ana"_s);
    m_library.CerrarBanderas(0, 0);
}

// The codes are tested for emptiness without trimming. Null and "" are replaced, while two blanks
// or a tab count as a code and are kept.
TEST_F(GnLibreTest, SoloUnCodigoVacioSeReemplazaNoUnoEnBlanco)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    OMorvatOPR::LvDatabase conexion;
    const QString programa = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const struct {
        QString antes;
        QString usuario;  // after the start
        QString programa;
    } casos[] = {
        {QString(), u"maria"_s, programa},
        {u""_s, u"maria"_s, programa},
        {u"  "_s, u"  "_s, u"  "_s},
        {u"\t"_s, u"\t"_s, u"\t"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.antes.toStdString());
        // Both codes are set again for each case, because the start before it may have filled them
        // in.
        m_library.gStCodUsua = caso.antes;
        m_library.gStCodProg = caso.antes;
        m_library.InicBanderas(carpeta.filePath(u"f.txt"_s), conexion, u"maria"_s, 0);
        EXPECT_EQ(m_library.gStCodUsua, caso.usuario);
        EXPECT_EQ(m_library.gStCodProg, caso.programa);
        m_library.CerrarBanderas(0, 0);
    }
}

}  // namespace
}  // namespace gnlibre_test
