/*
 * Checks the log that keeps its messages in memory, in the dataset behind CdsRptErrores, with no
 * database at hand. The fixture starts an empty log before each test; a test then adds messages
 * through GrabarLogCli (with a code), GrabarLogQ2Cli (without one) or CopiarErrores (from an XML
 * packet), and reads the texts back in row order through mensajes(). The flag gBoIndErro is state
 * shared by these calls: InicLog lowers it, a logged message raises it and a copied packet leaves
 * it as it was. The last two tests cover the closing time and the text file written by
 * GrabarTitulo.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "GnLibreTest.h"
#include "db/ClientDataSet.h"
#include "db/DataPacket.h"
#include "db/DataPacketXml.h"
#include "db/Field.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

class LogClienteTest : public GnLibreTest {
protected:
    // A start without arguments is the client-mode one: it needs neither a program nor a
    // connection.
    void SetUp() override { m_library.InicLog(); }

    QStringList mensajes() const
    {
        // The walk moves the cursor of the library's own dataset and leaves it past the last row,
        // so a test that then needs a certain row must move to it first.
        db::ClientDataSet& lista = m_library.CdsRptErrores();
        QStringList textos;
        for (lista.first(); !lista.eof(); lista.next()) {
            textos << lista.fieldByName(u"TXT_ERRO"_s)->asString();
        }
        return textos;
    }
};

TEST_F(LogClienteTest, ElCodigoVaEntreMarcasDeNegritaRedondeadoSiEsNumero)
{
    struct Caso {
        const char* nombre;
        rtl::Variant codigo;
        QString esperado;
    };
    // Numbers round to the nearest whole one with halves away from zero, so -2.5 gives -3. Text
    // that reads as a number is treated as one: "45,5" has a decimal comma, becomes 45.5 and is
    // written as 46. Other text keeps even its trailing blank, and a null code leaves the bold
    // marks empty.
    const Caso casos[] = {
        {"fraction rounds up", rtl::Variant(123.6), u"<b>124</b>  falla"_s},
        {"half away from zero", rtl::Variant(-2.5), u"<b>-3</b>  falla"_s},
        {"large whole number, no grouping", rtl::Variant(1234567.0), u"<b>1234567</b>  falla"_s},
        {"numeric text in the user's locale", rtl::Variant(u"45,5"_s), u"<b>46</b>  falla"_s},
        {"text code as it is", rtl::Variant(u"CC-10 "_s), u"<b>CC-10 </b>  falla"_s},
        {"null code", rtl::Variant::Null(), u"<b></b>  falla"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Starting again for each case leaves one row to compare and lowers the flag, so the check
        // that it is true depends on this case's call.
        m_library.InicLog();
        // The message is trimmed at both ends; the two blanks in the expected text are the
        // separator that follows the closing mark.
        m_library.GrabarLogCli(caso.codigo, u"  falla \t"_s);
        EXPECT_EQ(mensajes(), QStringList{caso.esperado});
        EXPECT_TRUE(m_library.gBoIndErro);
    }
}

TEST_F(LogClienteTest, ElRecorteQuitaLosCaracteresDeControlPeroNoOtrosEspacios)
{
    // Characters up to the plain blank are cut from both ends, whether they are blanks, line ends
    // or control codes. U+00A0 lies above that range and stays.
    const struct {
        const char* nombre;
        QString mensaje;
        QString guardado;
    } casos[] = {
        {"control characters", u"\u0001abc\u0002"_s, u"abc"_s},
        {"blanks, line ends and a unit separator", u" \r\n\u001Fabc\t "_s, u"abc"_s},
        {"no-break spaces are text", u"\u00A0abc\u00A0"_s, u"\u00A0abc\u00A0"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        m_library.InicLog();
        m_library.GrabarLogCli(rtl::Variant(7), caso.mensaje);
        // The same message goes in with and without a code, to show that both ways trim alike.
        m_library.GrabarLogQ2Cli(caso.mensaje);
        EXPECT_EQ(mensajes(), (QStringList{u"<b>7</b>  "_s + caso.guardado, caso.guardado}));
    }
}

TEST_F(LogClienteTest, UnMensajeLargoSeCortaA1024)
{
    m_library.GrabarLogCli(rtl::Variant(10), QString(1100, u'x'));
    m_library.GrabarLogQ2Cli(QString(1100, u'y'));
    const QStringList textos = mensajes();
    ASSERT_EQ(textos.size(), 2);
    // The limit covers the whole text, code and marks included: "<b>10</b>  " takes 11 characters,
    // which leaves room for 1013 of the 1100 x.
    EXPECT_EQ(textos[0], (u"<b>10</b>  "_s + QString(1100, u'x')).left(1024));
    EXPECT_EQ(textos[1], QString(1024, u'y'));
}

// A run logs one message for many rows of an employee in a row: they share
// one text, and a row changed later changes alone.
TEST_F(LogClienteTest, UnMensajeRepetidoGuardaUnSoloTexto)
{
    m_library.GrabarLogCli(rtl::Variant(7), u"se cruzan"_s);
    m_library.GrabarLogCli(rtl::Variant(7), u"se cruzan"_s);
    m_library.GrabarLogCli(rtl::Variant(8), u"se cruzan"_s);
    EXPECT_EQ(mensajes(), (QStringList{u"<b>7</b>  se cruzan"_s, u"<b>7</b>  se cruzan"_s,
                                       u"<b>8</b>  se cruzan"_s}));
    db::ClientDataSet& lista = m_library.CdsRptErrores();
    db::Field& texto = *lista.fieldByName(u"TXT_ERRO"_s);
    // Gives the address of the row's characters. QString copies share one buffer until one of them
    // is changed, so equal addresses mean one stored text. The address is only compared, never
    // read through.
    const auto datosDeLaFila = [&](int fila) {
        lista.moveTo(fila);
        return texto.asString().constData();
    };
    EXPECT_EQ(datosDeLaFila(0), datosDeLaFila(1));
    EXPECT_NE(datosDeLaFila(1), datosDeLaFila(2));

    // Called just to put the cursor on the middle row; its result is not needed.
    datosDeLaFila(1);
    lista.edit();
    texto.setAsString(u"otro"_s);
    lista.post();
    EXPECT_EQ(mensajes(),
              (QStringList{u"<b>7</b>  se cruzan"_s, u"otro"_s, u"<b>8</b>  se cruzan"_s}));
}

TEST_F(LogClienteTest, SeQuitanSoloLosPrefijosDeLosControladores)
{
    struct Caso {
        QString mensaje;
        QString esperado;
    };
    // Only listed tags go: "[Microsoft]" and "[SQL Server]" are removed while the ODBC Driver 17
    // tag between them stays, and Native Client 10.0 to 12.0 go but 13.0 does not. The owner
    // prefix is dropped inside the text too, as "dbo." or as "DBO.".
    const Caso casos[] = {
        {u"[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]Nombre de objeto no válido "
         u"'dbo.NM_CONTR'."_s,
         u"[ODBC Driver 17 for SQL Server]Nombre de objeto no válido 'NM_CONTR'."_s},
        {u"[phys][odbc][FIREDAC]Violación de clave"_s, u"Violación de clave"_s},
        {u"[SQL Server Native Client 10.0][SQL Server Native Client 11.0]"
         u"[SQL Server Native Client 12.0]Tiempo agotado"_s,
         u"Tiempo agotado"_s},
        {u"[SQL Server Native Client 13.0]Otro cliente"_s,
         u"[SQL Server Native Client 13.0]Otro cliente"_s},
        {u"Sin prefijos: DBO.X y [Oracle]"_s, u"Sin prefijos: X y [Oracle]"_s},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.mensaje.toStdString());
        m_library.InicLog();
        m_library.GrabarLogQ2Cli(caso.mensaje);
        EXPECT_EQ(mensajes(), QStringList{caso.esperado});
    }
}

TEST_F(LogClienteTest, IniciarVaciaLaListaYApagaLaMarcaDeErrores)
{
    m_library.GrabarLogQ2Cli(u"uno"_s);
    m_library.GrabarLogCli(rtl::Variant(2), u"dos"_s);
    EXPECT_EQ(mensajes().size(), 2);
    // Values other than zero, so that a start that reset the keys would show.
    m_library.gSmCodigoEmpresa = 4;
    m_library.gInRmtLogP = 9;
    m_library.InicLog();
    EXPECT_TRUE(mensajes().isEmpty());
    EXPECT_FALSE(m_library.gBoIndErro);
    EXPECT_EQ(m_library.gSmCodigoEmpresa, 4) << "a client-mode start keeps the log's keys";
    EXPECT_EQ(m_library.gInRmtLogP, 9);
}

TEST_F(LogClienteTest, CopiarErroresAgregaLasFilasDelPaqueteSinTocarLaMarca)
{
    m_library.GrabarLogQ2Cli(u"propio"_s);
    // Lowered by hand after the log's own message, so a raised flag at the end could come only
    // from CopiarErrores.
    m_library.gBoIndErro = false;
    db::DataPacket paquete;
    paquete.fields = {db::FieldDef{u"TEX_EROR"_s, db::FieldType::Memo}};
    paquete.rows = {
        {rtl::Variant(u"uno"_s)}, {rtl::Variant(u"dos"_s)}, {rtl::Variant(QString(1500, u'z'))}};
    m_library.CopiarErrores(QString::fromUtf8(db::dataPacketToXml(paquete)));
    EXPECT_EQ(mensajes(), (QStringList{u"propio"_s, u"uno"_s, u"dos"_s, QString(1024, u'z')}));
    EXPECT_FALSE(m_library.gBoIndErro);

    // The rows stay the same and only the field name changes, so the refusal is due to the missing
    // TEX_EROR field.
    paquete.fields = {db::FieldDef{u"OTRO"_s, db::FieldType::Memo}};
    EXPECT_THROW(m_library.CopiarErrores(QString::fromUtf8(db::dataPacketToXml(paquete))),
                 rtl::EDatabaseError);
    EXPECT_THROW(m_library.CopiarErrores(u"<no es un paquete"_s), rtl::EDatabaseError);
    EXPECT_EQ(mensajes().size(), 4) << "a refused packet adds nothing";
}

TEST_F(LogClienteTest, CerrarLogDaLaHoraDelReloj)
{
    const rtl::DateTime ahora = Fecha(2024, 6, 1, 17, 45, 10);
    // The clock is replaced by a fixed one, which lets the closing time be compared exactly. The
    // start time passed in, 17:00, differs from it, so returning that by mistake would fail.
    m_library.setClock([ahora] { return ahora; });
    rtl::DateTime fin = 0;
    m_library.CerrarLog(Fecha(2024, 6, 1, 17, 0), fin);
    EXPECT_EQ(fin, ahora);
}

TEST_F(LogClienteTest, GrabarTituloEscribeLineasEnElArchivoAbierto)
{
    // No file has been named or opened yet, and the write must report that.
    EXPECT_THROW(m_library.GrabarTitulo(u"sin archivo"_s), rtl::EInOutError);
    QTemporaryDir carpeta;
    const QString ruta = carpeta.filePath(u"log.txt"_s);
    m_library.gTxArcErro.setFileName(ruta);
    ASSERT_TRUE(m_library.gTxArcErro.open(QIODevice::WriteOnly));
    m_library.GrabarTitulo(u"Título"_s);
    m_library.GrabarTitulo(u"Segundo"_s);
    // Closing writes out what is still buffered before the second QFile reads the same path.
    m_library.gTxArcErro.close();
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    // Each title is followed by a blank and a line feed. Neither file is opened in text mode, so
    // line ends are compared as the bytes written.
    EXPECT_EQ(QString::fromUtf8(archivo.readAll()), u"Título \nSegundo \n"_s);
}

}  // namespace
}  // namespace gnlibre_test
