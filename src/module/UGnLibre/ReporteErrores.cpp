#include <QColor>

#include "db/Field.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "report/PagePainter.h"
#include "report/Template.h"
#include "vcl/Dialogs.h"

using namespace Qt::StringLiterals;

namespace {

using report::Band;
using report::BandKind;
using report::FontSpec;
using report::MemoObject;

// The suite stores colours as 0x00BBGGRR; 15329769 is grey 233 in each.
const QColor kGrisLineaImpar(233, 233, 233);
const QString kLineaImpar = u"(<LINE> MOD 2)<>0"_s;

FontSpec arial(int pixeles, bool negrita = false, bool cursiva = false)
{
    return {.family = u"Arial"_s, .pixelSize = pixeles, .bold = negrita, .italic = cursiva};
}

// A memo of the page header: text that may grow and pushes what is under it.
MemoObject encabezado(const QString& nombre, QRectF limites, const QString& texto, int pixeles)
{
    return {.name = nombre,
            .bounds = limites,
            .text = texto,
            .font = arial(pixeles, true),
            .growToFit = true,
            .shiftWhenOverlapped = true};
}

MemoObject datoSistema(const QString& nombre, double arriba, const QString& texto)
{
    return {.name = nombre,
            .bounds = {17.0, arriba, 2.6, 0.4},
            .text = texto,
            .font = arial(8, true),
            .alignment = Qt::AlignLeft | Qt::AlignVCenter};
}

MemoObject pie(const QString& nombre, double izquierda, double ancho, const QString& texto,
               Qt::Alignment alineacion = Qt::AlignLeft | Qt::AlignTop, bool cursiva = false)
{
    return {.name = nombre,
            .bounds = {izquierda, 0.0, ancho, 0.4},
            .text = texto,
            .font = arial(11, false, cursiva),
            .alignment = alineacion};
}

Band cabeceraDePagina()
{
    MemoObject nombre = encabezado(u"QryGnEmpreNOM_EMPR"_s, {4.0, 0.3, 12.0, 0.5},
                                   u"[QryGnEmpre.\"NOM_EMPR\"]"_s, 13);
    nombre.shiftWhenOverlapped = false;
    MemoObject nit = encabezado(u"QryGnEmpreNIT_EMPR"_s, {11.0, 0.8, 5.0, 0.4},
                                u"NIT: [QryGnEmpre.\"NIT_EMPR\"]"_s, 11);
    nit.growToFit = false;
    return {.name = u"PageHeader1"_s,
            .kind = BandKind::PageHeader,
            .height = 2.5,
            .stretch = true,
            .objects = {report::PictureObject{.name = u"Picture1"_s,
                                              .bounds = {0.0, 0.0, 4.0, 2.5},
                                              .dataSetName = u"QryGnEmpre"_s,
                                              .fieldName = u"BMP_REPO"_s},
                        nombre, nit,
                        encabezado(u"Memo2"_s, {4.0, 1.2, 12.0, 0.4}, u"[gStTituloReporte]"_s, 11),
                        encabezado(u"Memo1"_s, {4.0, 1.6, 12.0, 0.4}, u"[gStRptDefinicion]"_s, 11),
                        datoSistema(u"SysMemo1"_s, 0.8, u"Página: [PAGE#]"_s),
                        datoSistema(u"SysMemo2"_s, 1.2, u"Fecha: [DATE]"_s),
                        datoSistema(u"SysMemo3"_s, 1.6, u"Hora: [TIME]"_s)}};
}

// One message per row, across the printable width, odd lines on grey.
Band listaDeMensajes(const QString& banda, const QString& dataSet, const QString& memo)
{
    return {.name = banda,
            .kind = BandKind::MasterData,
            .height = 0.6,
            .stretch = true,
            .allowSplit = true,
            .dataSetName = dataSet,
            .objects = {MemoObject{.name = memo,
                                   .bounds = {0.0, 0.1, 19.59, 0.5},
                                   .text = u"[%1.\"TXT_ERRO\"]"_s.arg(dataSet),
                                   .font = arial(11),
                                   .allowHtml = true,
                                   .growToFit = true,
                                   .shiftWhenOverlapped = true,
                                   .highlight = {kLineaImpar, kGrisLineaImpar}}}};
}

Band pieDePagina()
{
    return {
        .name = u"PageFooter1"_s,
        .kind = BandKind::PageFooter,
        .height = 0.4,
        .objects = {
            pie(u"Memo3"_s, 0.0, 4.0, u"Morvat: [gStNomProg]"_s, Qt::AlignRight | Qt::AlignTop),
            pie(u"Memo4"_s, 6.0, 5.0, u"Usuario: [gStCodUsua]"_s),
            pie(u"Memo5"_s, 11.0, 5.0, u"Morvat - Nómina y RR. HH."_s),
            pie(u"Memo6"_s, 16.0, 3.6, u"Equipo Morvat"_s, Qt::AlignLeft | Qt::AlignTop, true)}};
}

report::ReportTemplate plantillaRptErrores()
{
    report::PageTemplate pagina{
        .name = u"Page1"_s, .paperSize = {215.9, 279.4}, .margins = {10.0, 10.0, 10.0, 10.0}};
    pagina.bands = {cabeceraDePagina(),
                    listaDeMensajes(u"MasterData1"_s, u"CdsRptErrores"_s, u"QryErroresTEX_EROR"_s),
                    listaDeMensajes(u"MasterData2"_s, u"QryGnDloge"_s, u"Memo7"_s), pieDePagina()};
    const QString globales = u" Globales"_s;
    return {.name = u"RptErrores"_s,
            .variables = {{globales, u"gStCodUsua"_s},
                          {globales, u"gStDateFormat"_s},
                          {globales, u"gStNomProg"_s},
                          {globales, u"gStRptDefinicion"_s},
                          {globales, u"gStTituloReporte"_s},
                          {u" Reporte"_s, u"gSmCodEmpr"_s}},
            .pages = {pagina}};
}

struct CampoDloge {
    QStringView nombre;
    db::FieldType tipo;
    int largo = 0;
    bool requerido = true;
};

constexpr CampoDloge kCamposDloge[] = {
    {u"COD_EMPR", db::FieldType::SmallInt},       {u"RMT_LOGP", db::FieldType::Integer},
    {u"COD_USUA", db::FieldType::FixedChar, 8},   {u"COD_PROG", db::FieldType::FixedChar, 8},
    {u"FEC_PROC", db::FieldType::DateTime},       {u"RMT_ERRO", db::FieldType::Integer},
    {u"TXT_ERRO", db::FieldType::Memo, 0, false},
};


}  // namespace

OMorvatOPR::LvClientDataSet* TDtmGnLibre::crearQryGnDloge()
{
    auto* qry = new OMorvatOPR::LvClientDataSet(this);
    qry->setObjectName(u"QryGnDloge"_s);
    qry->setProviderName(u"DtsPGnDloge"_s);
    for (const CampoDloge& campo : kCamposDloge) {
        auto* field = new db::Field(
            db::FieldDef{campo.nombre.toString(), campo.tipo, campo.largo, campo.requerido}, qry);
        field->setDataSet(qry);
    }
    qry->params().createParam(db::FieldType::SmallInt, u"PSM_COD_EMPR"_s);
    qry->params().createParam(db::FieldType::Integer, u"PIN_RMT_LOGP"_s);
    qry->params().createParam(db::FieldType::String, u"PST_COD_PROG"_s);
    return qry;
}

report::Report TDtmGnLibre::crearRptErrores()
{
    report::Report rpt(plantillaRptErrores());
    rpt.onGetValue = [this](const QString& nombre, rtl::Variant& valor) {
        RptErroresGetValue(nombre, valor);
    };
    return rpt;
}

report::Report& TDtmGnLibre::RptErrores()
{
    return m_rptErrores;
}

const report::Document& TDtmGnLibre::PaginasRptErrores() const
{
    return m_paginasRptErrores;
}

OMorvatOPR::LvClientDataSet& TDtmGnLibre::QryGnDloge() const
{
    return *m_qryGnDloge;
}

QString TDtmGnLibre::tituloRptErrores() const
{
    return gStTituloRpt == u" "_s ? u"Reporte Errores"_s : gStTituloRpt;
}

void TDtmGnLibre::RptErroresGetValue(const QString& VarName, rtl::Variant& Value) const
{
    if (VarName == u"gStCodUsua"_s) {
        Value = rtl::Variant(gStCodUsua);
    } else if (VarName == u"gStNomProg"_s) {
        Value = rtl::Variant(gStCodProg);
    } else if (VarName == u"gStTituloReporte"_s) {
        Value = rtl::Variant(tituloRptErrores());
    } else if (VarName == u"gStRptDefinicion"_s) {
        Value = rtl::Variant(gStRptDefinicion);
    }
}

std::int16_t TDtmGnLibre::empresaRptErrores(const db::DataSet& pQryGnEmpre) const
{
    // Only a server-mode start sets the log's company; a client-mode run
    // wrote its rows for the company the caller has selected.
    if (gSmCodigoEmpresa != 0) {
        return gSmCodigoEmpresa;
    }
    return static_cast<std::int16_t>(pQryGnEmpre.fieldByName(u"COD_EMPR"_s)->asInteger());
}

void TDtmGnLibre::GenerarRptError(std::int32_t pInSessionID,
                                  OMorvatOPR::LvClientDataSet& pQryGnEmpre,
                                  [[maybe_unused]] bool pBoCliente)
{
    m_rptErrores.setDataSet(u"QryGnEmpre"_s, &pQryGnEmpre);
    m_rptErrores.setDataSet(u"CdsRptErrores"_s, &listaErrores());
    m_rptErrores.setDataSet(u"QryGnDloge"_s, m_qryGnDloge);
    m_qryGnDloge->setRemoteServer(pQryGnEmpre.remoteServer());
    m_qryGnDloge->close();
    m_qryGnDloge->params()
        .paramByName(u"PSM_COD_EMPR"_s)
        .setAsSmallInt(empresaRptErrores(pQryGnEmpre));
    m_qryGnDloge->params().paramByName(u"PIN_RMT_LOGP"_s).setAsInteger(pInSessionID);
    m_qryGnDloge->open();

    report::ReportTemplate plantilla = m_rptErrores.reportTemplate();
    plantilla.title = tituloRptErrores();
    m_rptErrores.setReportTemplate(std::move(plantilla));
    m_paginasRptErrores = m_rptErrores.prepare(m_clock());
    vcl::Dialogs::current().showReportPreview(m_paginasRptErrores);
}
