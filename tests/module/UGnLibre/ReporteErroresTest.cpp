/*
 * Runs the library's error report from logged messages to finished pages, and checks the result as
 * page items, as PDF text and as rendered pixels. The fixture stores two companies, opens the
 * company dataset and fixes the clock; each test then adds local messages through the library or
 * server rows straight into GN_DLOGE. Local messages need InicLog first, and the pages must be
 * generated before they are read or exported. The preview goes to a scripted dialog service, whose
 * recorded calls show whether the report was presented. The tests on this fixture run once per
 * database backend, while the last one asks for the report variables directly.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

#include "LogBaseDatos.h"
#include "ReportTestSupport.h"
#include "appserver/MNmPvaca/Logo.h"
#include "db/Field.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "report/PdfExport.h"
#include "report/TextExport.h"
#include "rtl/Exception.h"
#include "vcl/ScriptedDialogs.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

using reporttest::findLine;
using reporttest::runTool;
using reporttest::textItems;

constexpr int kEmpresa = 3;
// Written to RMT_LOGP in the server rows and passed to the report, which finds the rows of a run
// by it.
constexpr int kSesion = 77;

// The library as the vacation form leaves it, company 3 "EMPRESA DEMO
// S.A." with its logo in GN_EMPRE, its dataset open on the application
// server, and a dialog service that records the preview.
class ReporteErroresTest : public LogBaseDatosTest {
protected:
    void prepare() override
    {
        // The base class comes first because the inserts below already use its database.
        LogBaseDatosTest::prepare();
        // The second company lets a test tell the selected company from another one that also
        // exists.
        for (const int empresa : {kEmpresa, 5}) {
            QSqlQuery insertar(database().sqlDatabase());
            ASSERT_TRUE(insertar.prepare(
                u"INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR) "
                u"VALUES (?, 'DEMO', ?, ?, 890900608)"_s));
            // Values are bound by position, so their order must follow the question marks: code,
            // name, logo. The tax number is the same for both companies.
            insertar.addBindValue(empresa);
            insertar.addBindValue(u"EMPRESA DEMO %1 S.A."_s.arg(empresa));
            insertar.addBindValue(appserver::demo::companyLogo(empresa));
            ASSERT_TRUE(insertar.exec()) << insertar.lastError().text().toStdString();
        }
        m_qryGnEmpre.setObjectName(u"QryGnEmpre"_s);
        m_qryGnEmpre.setProviderName(u"DtsGnEmpre"_s);
        m_qryGnEmpre.setRemoteServer(&m_dcom);
        m_qryGnEmpre.params().createParam(db::FieldType::SmallInt, u"PSM_COD_EMPR"_s);
        // The parameter must have its value before the opening, since it decides which company's
        // row is fetched.
        m_qryGnEmpre.params().paramByName(u"PSM_COD_EMPR"_s).setAsSmallInt(kEmpresa);
        m_qryGnEmpre.open();

        m_library.gStCodUsua = u"ADMIN"_s;
        m_library.gStCodProg = u"MNmPvaca"_s;
        m_library.gStTituloRpt = u"Reporte de Errores de MNmPvaca"_s;
        m_library.gStRptDefinicion = QString();
        // A fixed time makes the printed heading predictable: 05/03/2024 and 14:07:09.
        m_library.setClock([] { return Fecha(2024, 3, 5, 14, 7, 9); });
    }

    // A GN_DLOGE row of the session, in the order the provider lists them.
    void filaServidor(int empresa, int hilo, const QString& texto)
    {
        QSqlQuery insertar(database().sqlDatabase());
        ASSERT_TRUE(insertar.prepare(
            u"INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
            u"COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('ADMIN', 0, 'A', ?, ?, 'ADMIN', "
            u"'MNMPVACA', 0, ?, ?)"_s));
        // Same order as the question marks: company, session, thread, text. The remaining columns
        // are constants in the statement.
        for (const QVariant& valor :
             {QVariant(empresa), QVariant(kSesion), QVariant(hilo), QVariant(texto)}) {
            insertar.addBindValue(valor);
        }
        ASSERT_TRUE(insertar.exec()) << insertar.lastError().text().toStdString();
    }

    // Uses the company dataset as it stands at the call, so a test that wants another company must
    // reopen it first.
    void generar() { m_library.GenerarRptError(kSesion, m_qryGnEmpre, false); }

    const report::Document& paginas() const { return m_library.PaginasRptErrores(); }

    QString pdf()
    {
        // The name is fixed, so a second export in the same test replaces the first.
        const QString ruta = m_dir.filePath(u"errores.pdf"_s);
        report::exportToPdf(paginas(), ruta);
        return ruta;
    }

    // Pages count from 1 here, as pdftotext does, while the page items count from 0. Giving the
    // same number as first and last page limits the output to that page, and the final dash sends
    // it to standard output.
    static QString textoPdf(const QString& ruta, int pagina)
    {
        return runTool(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(pagina), u"-l"_s,
                                        QString::number(pagina), ruta, u"-"_s});
    }

    // What the page's memo `nombre` prints, line by line.
    QStringList impreso(int pagina, const QString& nombre) const
    {
        QStringList textos;
        for (const report::TextItem& item : textItems(paginas(), pagina, nombre)) {
            // Plain text drops the styles, so a bold code and its message compare as one string.
            textos.append(item.text->text().plainText());
        }
        return textos;
    }

    vcl::ScriptedDialogs m_dialogos;
    // Declared after the dialogs it refers to: members are destroyed in reverse order, so the
    // service goes before the object it uses.
    vcl::ScopedDialogs m_servicio{m_dialogos};
    OMorvatOPR::LvClientDataSet m_qryGnEmpre;
    QTemporaryDir m_dir;
};

// Numbers from 1, so two messages of "Local" are "Local número 1" and "Local número 2".
QStringList mensajes(int cuantos, const QString& origen)
{
    QStringList lista;
    for (int i = 1; i <= cuantos; ++i) {
        lista.append(u"%1 número %2"_s.arg(origen).arg(i));
    }
    return lista;
}

TEST_P(ReporteErroresTest, ElPdfListaLosMensajesLocalesYLuegoLosDelServidorEnCadaPagina)
{
    m_library.InicLog();
    // Enough messages to pass the first page, which the check on the page count confirms; with a
    // single page, the repeated heading and footer would not be tested.
    const QStringList locales = mensajes(70, u"Local"_s);
    for (int i = 0; i < locales.size(); ++i) {
        // Codes run from 80001 to 80070, giving each line a unique start to search for.
        m_library.GrabarLogCli(80001 + i, locales[i]);
    }
    // Thread 2 is inserted before thread 1 but expected after it, so insertion order alone would
    // not pass. The text of thread 1 carries a line break and must print as two lines.
    filaServidor(kEmpresa, 2, u"Servidor hilo dos"_s);
    filaServidor(kEmpresa, 1, u"Servidor primera línea\r\nServidor segunda línea"_s);
    // The rows for companies 0 and 5 share the session, so only the company can keep them out of
    // the report.
    filaServidor(0, 1, u"De la empresa cero"_s);
    filaServidor(5, 1, u"De la empresa cinco"_s);

    generar();
    const int total = paginas().pageCount();
    ASSERT_GE(total, 2);
    ASSERT_EQ(m_dialogos.calls().size(), 1);
    EXPECT_EQ(m_dialogos.calls()[0].kind, vcl::DialogKind::ReportPreview);
    EXPECT_EQ(m_dialogos.calls()[0].caption, u"Reporte de Errores de MNmPvaca"_s);
    // The recorded text of a preview is its number of pages.
    EXPECT_EQ(m_dialogos.calls()[0].text, QString::number(total));

    const QString ruta = pdf();
    const QString info = runTool(u"pdfinfo"_s, {ruta});
    // Letter size in points: 8.5 x 72 = 612 and 11 x 72 = 792.
    EXPECT_TRUE(info.contains(u"Page size:       612 x 792 pts (letter)"_s)) << info.toStdString();
    QString todo;
    for (int pagina = 1; pagina <= total; ++pagina) {
        SCOPED_TRACE(pagina);
        const QString texto = textoPdf(ruta, pagina);
        for (const QString& esperado :
             {u"EMPRESA DEMO 3 S.A."_s, u"NIT: 890900608"_s, u"Reporte de Errores de MNmPvaca"_s,
              u"Página: %1"_s.arg(pagina), u"Fecha: 05/03/2024"_s, u"Hora: 14:07:09"_s,
              u"Morvat: MNmPvaca"_s, u"Usuario: ADMIN"_s, u"Morvat - Nómina y RR. HH."_s,
              u"Equipo Morvat"_s}) {
            EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString() << " in\n"
                                                  << texto.toStdString();
        }
        // Collapsing the blanks undoes the column spacing of the layout option, so code and
        // message are separated by one space. The added blank keeps the last word of a page from
        // joining the first of the next.
        todo += texto.simplified() + u' ';
    }
    // Starting at -1 lets the first message be found even at position 0. A missing message also
    // gives -1, which is never greater than the previous position, so one comparison catches both
    // absence and wrong order.
    qsizetype anterior = -1;
    QStringList enOrden;
    for (int i = 0; i < locales.size(); ++i) {
        enOrden.append(u"%1 %2"_s.arg(80001 + i).arg(locales[i]));
    }
    enOrden << u"Servidor primera línea"_s << u"Servidor segunda línea"_s << u"Servidor hilo dos"_s;
    for (const QString& mensaje : enOrden) {
        const qsizetype en = todo.indexOf(mensaje);
        EXPECT_GT(en, anterior) << mensaje.toStdString();
        anterior = en;
    }
    EXPECT_FALSE(todo.contains(u"empresa cero"_s)) << "the run's company, not the log's 0";
    EXPECT_FALSE(todo.contains(u"empresa cinco"_s));
    // The bold tags around the code must be turned into style and not printed.
    EXPECT_FALSE(todo.contains(u"<b>"_s));
}

TEST_P(ReporteErroresTest, LasLineasImparesSalenEnGrisClaroYElLogoSeDibuja)
{
    m_library.InicLog();
    for (const QString& mensaje : mensajes(4, u"Local"_s)) {
        m_library.GrabarLogQ2Cli(mensaje);
    }
    for (const QString& mensaje : mensajes(3, u"Servidor"_s)) {
        filaServidor(kEmpresa, 1, mensaje);
    }
    generar();
    // At 96 dots per inch a page unit is one pixel, so the item rectangles below serve directly as
    // pixel coordinates.
    const QImage pagina = reporttest::renderPdfPage(pdf(), 1, 96);
    ASSERT_FALSE(pagina.isNull());
    // Odd lines expect grey level 233 and even ones white, 255, for the local messages as well as
    // for the server ones in Memo7.
    const struct {
        QString memo;
        int linea;
        int gris;
    } casos[] = {{u"QryErroresTEX_EROR"_s, 1, 233},
                 {u"QryErroresTEX_EROR"_s, 2, 255},
                 {u"QryErroresTEX_EROR"_s, 3, 233},
                 {u"QryErroresTEX_EROR"_s, 4, 255},
                 {u"Memo7"_s, 1, 233},
                 {u"Memo7"_s, 2, 255},
                 {u"Memo7"_s, 3, 233}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.memo.toStdString() + std::to_string(caso.linea));
        const reporttest::Found encontrada = findLine(paginas(), caso.memo, caso.linea);
        ASSERT_EQ(encontrada.page, 0);
        // Right of the short message, where only the background shows.
        const QRectF recorte = encontrada.item->clip;
        const QColor pixel = pagina.pixelColor(static_cast<int>(recorte.right() - 20),
                                               static_cast<int>(recorte.center().y()));
        // The margin of 2 allows for small rendering differences and still separates 233 from 255.
        EXPECT_NEAR(pixel.red(), caso.gris, 2);
        EXPECT_NEAR(pixel.green(), caso.gris, 2);
        EXPECT_NEAR(pixel.blue(), caso.gris, 2);
    }
    const auto& items = paginas().page(0).items;
    const auto logo = std::find_if(items.cbegin(), items.cend(), [](const report::PageItem& item) {
        return std::holds_alternative<report::ImageItem>(item);
    });
    ASSERT_NE(logo, items.cend());
    const QRectF destino = std::get<report::ImageItem>(*logo).target;
    // The right edge may reach the 10 mm margin plus 4 cm of width, in pixels: 37.8 + 151.2, with
    // half a pixel for rounding, about 189.5.
    EXPECT_LE(destino.right(), 10.0 / 25.4 * 96.0 + 4.0 / 2.54 * 96.0 + 0.5);
    // An image item alone does not prove drawing; a centre that is not white shows that the logo
    // reached the page.
    EXPECT_NE(pagina.pixelColor(destino.center().toPoint()), QColor(Qt::white));
}

TEST_P(ReporteErroresTest, UnLogVacioImprimeEncabezadoYPie)
{
    // The list was never started: it prints empty instead of failing.
    generar();
    ASSERT_EQ(paginas().pageCount(), 1);
    // Both message memos are absent, yet one page still carries the heading and the footer.
    EXPECT_TRUE(impreso(0, u"QryErroresTEX_EROR"_s).isEmpty());
    EXPECT_TRUE(impreso(0, u"Memo7"_s).isEmpty());
    const QString texto = textoPdf(pdf(), 1);
    for (const QString& esperado :
         {u"EMPRESA DEMO 3 S.A."_s, u"Página: 1"_s, u"Morvat: MNmPvaca"_s, u"Usuario: ADMIN"_s}) {
        EXPECT_TRUE(texto.contains(esperado)) << esperado.toStdString();
    }
}

TEST_P(ReporteErroresTest, ElCodigoSaleEnNegritaYLasEtiquetasMalFormadasComoTexto)
{
    m_library.InicLog();
    m_library.GrabarLogCli(80012, u"Contrato sin calendario"_s);
    // Holds a bold tag that is never closed, an unknown tag and a closing tag without its opening,
    // all of which must print literally.
    m_library.GrabarLogQ2Cli(u"<b>sin cierre y <x>etiqueta</x> </i>"_s);
    generar();
    const report::RichText primera =
        findLine(paginas(), u"QryErroresTEX_EROR"_s, 1).item->text->text();
    // One message gives two runs: the code in bold, then two blanks and the text without style.
    ASSERT_EQ(primera.runs.size(), 2);
    EXPECT_EQ(primera.runs[0], (report::StyledRun{u"80012"_s, report::TextStyle::Bold}));
    EXPECT_EQ(primera.runs[1], (report::StyledRun{u"  Contrato sin calendario"_s, {}}));
    EXPECT_TRUE(textoPdf(pdf(), 1).contains(u"<b>sin cierre y <x>etiqueta</x> </i>"_s));
}

TEST_P(ReporteErroresTest, LaEmpresaDelLogDeServidorPrevaleceSobreLaSeleccionada)
{
    // Both companies have a row in the same session, so the printed line shows which company the
    // report used.
    filaServidor(kEmpresa, 1, u"De la empresa tres"_s);
    filaServidor(5, 1, u"De la empresa cinco"_s);
    const struct {
        const char* nombre;
        bool modoServidor;
        QString esperado;
    } casos[] = {{"client mode: the selected company", false, u"De la empresa tres"_s},
                 {"server-mode start for company 5", true, u"De la empresa cinco"_s}};
    // The order matters: client mode goes first, before the server start sets company 5 in the
    // library. The company dataset stays on company 3 in both passes, so the second result can
    // only come from the log.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        if (caso.modoServidor) {
            m_library.InicLog(u"MNmPvaca"_s, 5, kSesion, m_conexion, u"ADMIN"_s, Fecha(2024, 3, 5),
                              QString(), 9);
        } else {
            m_library.InicLog();
        }
        generar();
        EXPECT_EQ(impreso(0, u"Memo7"_s), QStringList{caso.esperado});
        EXPECT_EQ(m_library.QryGnDloge().params().paramByName(u"PIN_RMT_LOGP"_s).asInteger(),
                  kSesion);
        // The program parameter stays null, so the rows are chosen without it.
        EXPECT_TRUE(m_library.QryGnDloge().params().paramByName(u"PST_COD_PROG"_s).isNull());
    }
}

TEST_P(ReporteErroresTest, ElTituloSaleDeLoQueFijoElLlamador)
{
    // A title of one blank is replaced by "Reporte Errores", while an empty title stays empty. The
    // second case also shows that the definition prints in its own memo and does not fill in for
    // the title.
    const struct {
        QString titulo;
        QString definicion;
        QString linea;
    } casos[] = {
        {u" "_s, QString(), u"Reporte Errores"_s},
        {QString(), u"Corte de marzo"_s, QString()},
        {u"Reporte de Errores de MNmPvaca"_s, QString(), u"Reporte de Errores de MNmPvaca"_s}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.titulo.toStdString());
        m_library.gStTituloRpt = caso.titulo;
        m_library.gStRptDefinicion = caso.definicion;
        // Forgets the previews of earlier passes, so that exactly one call is expected in each.
        m_dialogos.clearCalls();
        generar();
        EXPECT_EQ(impreso(0, u"Memo2"_s), QStringList{caso.linea});
        EXPECT_EQ(impreso(0, u"Memo1"_s), QStringList{caso.definicion});
        ASSERT_EQ(m_dialogos.calls().size(), 1);
        EXPECT_EQ(m_dialogos.calls()[0].caption, caso.linea);
    }
}

TEST_P(ReporteErroresTest, UnLogoQueNoEsImagenDejaLaFotoVacia)
{
    // Two ways of having no usable logo: company 5 has a null, and company 3 gets bytes that are
    // no image.
    ejecutar(u"UPDATE GN_EMPRE SET BMP_REPO = NULL WHERE COD_EMPR = 5"_s);
    QSqlQuery actualizar(database().sqlDatabase());
    ASSERT_TRUE(actualizar.prepare(u"UPDATE GN_EMPRE SET BMP_REPO = ? WHERE COD_EMPR = 3"_s));
    actualizar.addBindValue(QByteArray("esto no es una imagen"));
    ASSERT_TRUE(actualizar.exec()) << actualizar.lastError().text().toStdString();
    for (const int empresa : {kEmpresa, 5}) {
        SCOPED_TRACE(empresa);
        // The dataset was opened before the updates, so even company 3 must be read again to see
        // its changed logo.
        m_qryGnEmpre.close();
        m_qryGnEmpre.params().paramByName(u"PSM_COD_EMPR"_s).setAsSmallInt(empresa);
        m_qryGnEmpre.open();
        generar();
        for (const report::PageItem& item : paginas().page(0).items) {
            // The page may hold an image item or not; if it does, the picture in it must be empty.
            if (const auto* imagen = std::get_if<report::ImageItem>(&item)) {
                EXPECT_TRUE(imagen->image.isNull());
            }
        }
        EXPECT_EQ(impreso(0, u"QryGnEmpreNOM_EMPR"_s),
                  QStringList{u"EMPRESA DEMO %1 S.A."_s.arg(empresa)});
    }
}

TEST_P(ReporteErroresTest, UnFalloDelProveedorSeLanzaYNoMuestraElReporte)
{
    // With the table renamed the provider's query fails. The name is restored before the second
    // half, so that the failure there comes from the closed company dataset and not from the
    // table.
    ejecutar(u"ALTER TABLE GN_DLOGE RENAME TO APARTE"_s);
    EXPECT_THROW(generar(), rtl::Exception);
    ejecutar(u"ALTER TABLE APARTE RENAME TO GN_DLOGE"_s);
    // No preview was recorded, so the error came before the report was shown.
    EXPECT_TRUE(m_dialogos.calls().isEmpty());

    m_qryGnEmpre.close();
    EXPECT_THROW(generar(), rtl::Exception);
    EXPECT_TRUE(m_dialogos.calls().isEmpty());
}

TEST_P(ReporteErroresTest, UnaExportacionQueNoSePuedeEscribirLoDiceYNoTocaNada)
{
    m_library.InicLog();
    m_library.GrabarLogQ2Cli(u"Un mensaje"_s);
    generar();
    // Same name that a normal export uses, filled with known bytes to reveal any write that a
    // failed export should not make.
    const QString anterior = m_dir.filePath(u"errores.pdf"_s);
    {
        QFile archivo(anterior);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly));
        archivo.write("contenido anterior");
    }
    using Exportar = void (*)(const report::Document&, const QString&);
    // Lambdas without captures convert to plain function pointers, which lets both exports go
    // through the same loop.
    const Exportar exportaciones[] = {
        [](const report::Document& d, const QString& r) { report::exportToPdf(d, r); },
        [](const report::Document& d, const QString& r) { report::exportToText(d, r); }};
    for (const Exportar exportar : exportaciones) {
        // Two targets that cannot be written: a file in a folder that does not exist, and a path
        // that is itself a folder.
        for (const QString& ruta : {m_dir.filePath(u"no/existe/errores.pdf"_s), m_dir.path()}) {
            SCOPED_TRACE(ruta.toStdString());
            // Caught by hand to read the message. A missing exception is recorded and the loop
            // goes on to the remaining targets.
            try {
                exportar(paginas(), ruta);
                ADD_FAILURE() << "written";
            } catch (const rtl::EInOutError& error) {
                EXPECT_TRUE(error.message().startsWith(u"No se pudo guardar el archivo"_s))
                    << error.what();
            }
        }
    }
    QFile archivo(anterior);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(archivo.readAll(), QByteArray("contenido anterior"));
    // The folder must hold only the earlier file, so neither a partial result nor a temporary file
    // may be left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{u"errores.pdf"_s});
}

// Gives the parameterized tests above their backends; without it they would have nothing to run
// on.
MORVAT_INSTANTIATE_BACKENDS(ReporteErroresTest);

TEST_F(GnLibreTest, RptErroresGetValueDaLasVariablesDelLog)
{
    m_library.gStCodUsua = u"ADMIN"_s;
    m_library.gStCodProg = u"MNmPvaca"_s;
    m_library.gStTituloRpt = u" "_s;
    m_library.gStRptDefinicion = u"Definición"_s;
    // The last three names are not answered and leave the value as it was. One of them differs
    // from a known name only in its capitals, which shows that names are matched exactly.
    const struct {
        QString variable;
        rtl::Variant valor;
    } casos[] = {{u"gStCodUsua"_s, rtl::Variant(u"ADMIN"_s)},
                 {u"gStNomProg"_s, rtl::Variant(u"MNmPvaca"_s)},
                 {u"gStTituloReporte"_s, rtl::Variant(u"Reporte Errores"_s)},
                 {u"gStRptDefinicion"_s, rtl::Variant(u"Definición"_s)},
                 {u"gstcodusua"_s, rtl::Variant(7)},
                 {u"gSmCodEmpr"_s, rtl::Variant(7)},
                 {u"gStDateFormat"_s, rtl::Variant(7)}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.variable.toStdString());
        // Set to 7 again in each pass, so an unanswered variable can be told from one that was
        // given a value.
        rtl::Variant valor(7);
        m_library.RptErroresGetValue(caso.variable, valor);
        EXPECT_EQ(valor, caso.valor);
        EXPECT_EQ(valor.toString(), caso.valor.toString());
    }
}

}  // namespace
}  // namespace gnlibre_test
