/*
 * Checks the error log kept in the table GN_DLOGE, on each database engine the suite runs with. A
 * test starts the log with InicLog, directly or through iniciar(), writes with GrabarLog or
 * GrabarLogQ2, and reads the stored rows back with filasLog(). Without the cache, messages with
 * the same user, program, company, log and thread build up as lines of one row. With it, each
 * message is a row of its own, held until the batch is full, AplicarLogCache is called or another
 * start comes. Failed starts and writes are checked by their message text.
 */
#include <gtest/gtest.h>

#include "LogBaseDatos.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "direct/Query.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

// The whole message is compared, accents included, both for an unknown program and for a blank
// one.
const QString kProgramaNoEncontrado =
    u"Error al iniciar Log de Errores: El código de programa no ha sido encontrado en el "
    u"maestro de programas."_s;

using LogServidorTest = LogBaseDatosTest;

TEST_P(LogServidorTest, DosMensajesDeUnLogSonUnaFilaConDosLineas)
{
    m_library.setClock([] { return Fecha(2024, 3, 15, 8, 30); });
    iniciar();
    // The start was given "mnmpvaca"; the log keeps the spelling found in the program master.
    EXPECT_EQ(m_library.gStCodProg, u"MNmPvaca"_s);
    EXPECT_EQ(m_library.QryTemporal().connection(), &m_conexion);

    m_library.GrabarLog(rtl::Variant(123.6), u"[Microsoft][SQL Server]Fallo en dbo.NM_CONTR"_s);
    // The clock moves on between the two messages, so the 8:30 checked below can come only from
    // the first one.
    m_library.setClock([] { return Fecha(2024, 3, 15, 9, 0); });
    m_library.GrabarLogQ2(u"Segundo mensaje "_s);

    EXPECT_TRUE(m_library.gBoIndErro);
    const QList<FilaLog> filas = filasLog();
    ASSERT_EQ(filas.size(), 1);
    // Driver tags and the "dbo." prefix are removed here as well, and the second message is joined
    // with CR LF. Its trailing blank stays: the server log does not trim messages as the client
    // one does.
    EXPECT_EQ(filas[0].texto, u"<b>124</b>  Fallo en NM_CONTR\r\nSegundo mensaje "_s);
    EXPECT_EQ(filas[0].hora, Fecha(2024, 3, 15, 8, 30)) << "the append keeps the insert's time";
    // FEC_PROC holds the date alone, without the 8:30 of the clock.
    EXPECT_EQ(filas[0].proceso, Fecha(2024, 3, 15));
    EXPECT_EQ(filas[0].usuario, u"ana"_s);
    EXPECT_EQ(filas[0].programa, u"MNmPvaca"_s);
    EXPECT_EQ(filas[0].empresa, 3);
    EXPECT_EQ(filas[0].log, 77);
    EXPECT_EQ(filas[0].hilo, 1);
    EXPECT_EQ(filas[0].estado, u"A"_s);
}

TEST_P(LogServidorTest, SoloLaInsercionCortaA1024)
{
    iniciar();
    m_library.GrabarLog(rtl::Variant(7), QString(1100, u'x'));
    // The row for these keys exists by now, so this message is appended, and an append has no
    // limit.
    m_library.GrabarLog(rtl::Variant(8), QString(1100, u'y'));
    // Another thread number means another row, so the message without a code is tested as an
    // insert and not as an append.
    iniciar(false, 2);
    m_library.GrabarLogQ2(QString(1100, u'z'));

    const QList<FilaLog> filas = filasLog();
    ASSERT_EQ(filas.size(), 2);
    const QString insertado = (u"<b>7</b>  "_s + QString(1100, u'x')).left(1024);
    // The stored text is 2136 characters long: 1024 from the insert, 2 for the line end, 10 for
    // the second code with its marks and blanks, and 1100 from the message.
    EXPECT_EQ(filas[0].texto, insertado + u"\r\n<b>8</b>  "_s + QString(1100, u'y'));
    EXPECT_EQ(filas[1].texto, QString(1100, u'z')) << "a message without a code is never cut";
}

TEST_P(LogServidorTest, UsuarioYProgramaCoincidenSinEspaciosNiMayusculas)
{
    m_library.gStCodUsua = u"ana  "_s;
    iniciar();
    m_library.GrabarLogQ2(u"uno"_s);
    // Both keys now differ from the stored row in blanks and letter case only, so the message must
    // find that row instead of inserting a second one.
    m_library.gStCodUsua = u" ANA"_s;
    m_library.gStCodProg = u"mnmpvaca "_s;
    m_library.GrabarLogQ2(u"dos"_s);
    iniciar(false, 2);
    m_library.GrabarLogQ2(u"otro hilo"_s);

    const QList<FilaLog> filas = filasLog();
    ASSERT_EQ(filas.size(), 2);
    EXPECT_EQ(filas[0].usuario, u"ana  "_s) << "the insert sends the user code as held";
    EXPECT_EQ(filas[0].texto, u"uno\r\ndos"_s);
    EXPECT_EQ(filas[1].hilo, 2);
    EXPECT_EQ(filas[1].texto, u"otro hilo"_s);
}

TEST_P(LogServidorTest, UsuarioYProgramaSeRecortanTambienDeCaracteresDeControl)
{
    // A user code of control characters is blank, and the start replaces it.
    m_library.gStCodUsua = u"\u0001\u0002"_s;
    // The program is wrapped in control characters too; without the trim the master would not find
    // it and the start would fail.
    m_library.InicLog(u"\u0001mnmpvaca\u001F"_s, 3, 77, m_conexion, u"ana"_s, 0, QString(), 1);
    EXPECT_EQ(m_library.gStCodUsua, u"ana"_s);
    EXPECT_EQ(m_library.gStCodProg, u"MNmPvaca"_s) << "the master knows the trimmed program";

    m_library.GrabarLogQ2(u"uno"_s);
    // Set after the first write, so the search for the existing row has to trim the held user code
    // as well.
    m_library.gStCodUsua = u"\u0001ana\u0002"_s;
    m_library.GrabarLogQ2(u"dos"_s);
    const QList<FilaLog> filas = filasLog();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].texto, u"uno\r\ndos"_s);
}

TEST_P(LogServidorTest, UnMensajeVacioNoImpideAgregarLineas)
{
    iniciar();
    // In SQL, joining a null to a text gives null, so a row begun with an empty message could lose
    // the lines added later. The expected text starts with the line end that follows the empty
    // first line.
    m_library.GrabarLogQ2(QString());
    m_library.GrabarLogQ2(u"después"_s);
    const QList<FilaLog> filas = filasLog();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].texto, u"\r\ndespués"_s);
}

TEST_P(LogServidorTest, EnCacheCadaMensajeEsUnaFilaYSeEnvianDe50En50)
{
    iniciar(true);
    for (int i = 1; i <= 49; ++i) {
        // One message short of a full batch: nothing may have reached the table yet.
        m_library.GrabarLog(rtl::Variant(i), u"mensaje"_s);
    }
    EXPECT_EQ(filasLog().size(), 0);
    // The message that fills the batch is also too long, which shows that cached rows are cut at
    // 1024 characters as well.
    m_library.GrabarLog(rtl::Variant(50), QString(1100, u'x'));
    EXPECT_EQ(filasLog().size(), 50) << "the 50th message sends the batch";
    m_library.GrabarLogQ2(u"51"_s);
    EXPECT_EQ(filasLog().size(), 50) << "the 51st starts a new batch";

    // The result is the number of rows that could not be stored, so 0 means that the remaining one
    // went in.
    EXPECT_EQ(m_library.AplicarLogCache(), 0);
    const QList<FilaLog> filas = filasLog();
    ASSERT_EQ(filas.size(), 51);
    EXPECT_EQ(filas[0].texto, u"<b>1</b>  mensaje"_s);
    EXPECT_EQ(filas[49].texto.size(), 1024);
    EXPECT_EQ(filas[50].texto, u"51"_s);
    // The row that opened the second batch must carry the log's keys like those of the first.
    EXPECT_EQ(filas[50].programa, u"MNmPvaca"_s);
    EXPECT_EQ(filas[50].hilo, 1);
    EXPECT_EQ(m_library.AplicarLogCache(), 0) << "nothing held any more";
}

TEST_P(LogServidorTest, UnaFilaEnCacheQueFallaQuedaPendiente)
{
    iniciar(true);
    m_library.GrabarLogQ2(u"bien"_s);
    // The code is read when each message is logged, so only the next row gets the wide one. The
    // error shows up when the batch is sent, not here.
    m_library.gStCodUsua = u"USUARIO_LARGO"_s;  // wider than COD_USUA
    m_library.GrabarLogQ2(u"rechazada"_s);
    m_library.gStCodUsua = u"ana"_s;
    m_library.GrabarLogQ2(u"también bien"_s);

    // The refused row sits between two good ones, and both are stored all the same.
    EXPECT_EQ(m_library.AplicarLogCache(), 1);
    EXPECT_EQ(filasLog().size(), 2);
    EXPECT_EQ(m_library.AplicarLogCache(), 1) << "the refused row is sent again";
    EXPECT_EQ(filasLog().size(), 2);
}

TEST_P(LogServidorTest, UnProgramaQueElMaestroNoTieneNoIniciaElLog)
{
    const auto iniciarCon = [this](const QString& programa) {
        m_library.InicLog(programa, 3, 77, m_conexion, u"ana"_s, 0, QString(), 1);
    };
    // A valid start comes first, to show that a failed one afterwards also stops a log that was
    // working.
    iniciar();
    EXPECT_EQ(failureOf([&] { iniciarCon(u"NOEXISTE"_s); }), kProgramaNoEncontrado);
    EXPECT_TRUE(
        failureOf([&] { m_library.GrabarLogQ2(u"x"_s); }).startsWith(u"Error GrabarLog: "_s))
        << "a log whose start failed writes nothing";
    EXPECT_TRUE(filasLog().isEmpty());
    EXPECT_EQ(failureOf([&] { iniciarCon(u"   "_s); }), kProgramaNoEncontrado)
        << "a blank program is the test program's own name, which the master lacks";
    // A failed start is not final: a later one with a known program works again.
    EXPECT_TRUE(failureOf([&] { iniciarCon(u"MNMPVACA"_s); }).isEmpty());
    EXPECT_EQ(m_library.gStCodProg, u"MNmPvaca"_s);
}

TEST_P(LogServidorTest, UnaEscrituraQueFallaSeAnunciaYNoDejaNada)
{
    iniciar();
    m_library.gStCodUsua = u"USUARIO_LARGO"_s;
    const QString insercion = failureOf([&] { m_library.GrabarLogQ2(u"rechazada"_s); });
    EXPECT_TRUE(insercion.startsWith(u"Error GrabarLog: "_s)) << insercion.toStdString();
    EXPECT_TRUE(filasLog().isEmpty());
    // The flag is raised even though the message could not be stored.
    EXPECT_TRUE(m_library.gBoIndErro);

    // With the table gone the search for an existing row fails before any insert, and the error
    // text names that query.
    ejecutar(u"DROP TABLE GN_DLOGE"_s);
    const QString conteo = failureOf([&] { m_library.GrabarLogQ2(u"sin tabla"_s); });
    EXPECT_TRUE(conteo.startsWith(u"Error GrabarLog: QryGnDlogeCount"_s)) << conteo.toStdString();
}

TEST_P(LogServidorTest, SinConexionQueAbraElLogFallaConUnMensajeClaro)
{
    // Before a start the log is on DBGnLibre, which nothing has defined.
    const QString antesDeIniciar = failureOf([&] { m_library.GrabarLogQ2(u"x"_s); });
    EXPECT_TRUE(antesDeIniciar.startsWith(u"No se pudo abrir la base de datos DBGnLibre"_s))
        << antesDeIniciar.toStdString();

    OMorvatOPR::LvDatabase inalcanzable;
    inalcanzable.setParam(direct::kDriverIdParam, u"SQLITE"_s);
    // SQLite can create a missing file but not a missing directory, so this open fails. The
    // connection is a SQLite one whatever engine the test runs on.
    inalcanzable.setParam(direct::kDatabaseParam, u"/no/existe/log.db"_s);
    const QString alIniciar = failureOf(
        [&] { m_library.InicLog(u"MNmPvaca"_s, 3, 77, inalcanzable, u"ana"_s, 0, QString(), 1); });
    EXPECT_TRUE(alIniciar.startsWith(u"No se pudo abrir la base de datos"_s))
        << alIniciar.toStdString();
}

TEST_P(LogServidorTest, UnInicioEnviaLasFilasRetenidasAntesDeCambiarDeConexion)
{
    iniciar(true);
    m_library.GrabarLogQ2(u"retenida"_s);
    OMorvatOPR::LvDatabase otra;
    define(otra);
    // Nothing calls AplicarLogCache here, so the row found below must have been sent by this
    // start. The new start uses log 78 and no cache.
    m_library.InicLog(u"MNmPvaca"_s, 3, 78, otra, u"ana"_s, 0, QString(), 1);
    const QList<FilaLog> filas = filasLog();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].texto, u"retenida"_s);
}

TEST_P(LogServidorTest, LasConsultasDelLogSonDelModuloYVanALaConexionDelInicio)
{
    const QString nombres[] = {u"QryGnProgr"_s,    u"QryGnDlogeCount"_s,    u"QryUpdGnDloge"_s,
                               u"QryGnDlogeIns"_s, u"QryInsGnDlogeCache"_s, u"QryInsGnDloge"_s};
    const auto consulta = [this](const QString& nombre) {
        // The search covers direct children by object name, so it finds a query only if the module
        // itself is its parent and the name is exact.
        return m_library.findChild<direct::Query*>(nombre, Qt::FindDirectChildrenOnly);
    };
    for (const QString& nombre : nombres) {
        SCOPED_TRACE(nombre.toStdString());
        // Stops the test before the next line would use a null pointer.
        ASSERT_NE(consulta(nombre), nullptr);
        EXPECT_EQ(consulta(nombre)->connection(), &m_library.DBGnLibre());
    }
    iniciar();
    for (const QString& nombre : nombres) {
        SCOPED_TRACE(nombre.toStdString());
        EXPECT_EQ(consulta(nombre)->connection(), &m_conexion);
    }

    // The log never runs it, but it is a query over the log's rows.
    m_library.GrabarLogQ2(u"una fila"_s);
    direct::Query& insGnDloge = *consulta(u"QryInsGnDloge"_s);
    insGnDloge.open();
    EXPECT_EQ(insGnDloge.fieldByName(u"TXT_ERRO"_s)->asString(), u"una fila"_s);
    insGnDloge.close();
}

// A TEST_P only describes a test; this line creates its runs for the engines.
MORVAT_INSTANTIATE_BACKENDS(LogServidorTest);

}  // namespace
}  // namespace gnlibre_test
