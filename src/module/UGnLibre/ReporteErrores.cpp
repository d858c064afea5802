/*
 * Builds, fills and previews the error report of the module. The template prints two lists of
 * TXT_ERRO, first from CdsRptErrores and then from QryGnDloge, between a company header and a
 * footer. GenerarRptError drives it: it binds the datasets, opens the log query for one session
 * and company, sets the title, prepares the pages and shows them. The prepared pages stay in the
 * module, so PaginasRptErrores returns what the last preview displayed.
 */
#include <QColor>

#include "db/Field.h"
#include "module/UGnLibre/EncabezadoEmpresa.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "report/PagePainter.h"
#include "report/Template.h"
#include "vcl/Dialogs.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

using report::Band;
using report::BandKind;
using report::MemoObject;

// The suite stores colours as 0x00BBGGRR; 15329769 is grey 233 in each.
const QColor kGrisLineaImpar(233, 233, 233);
const QString kLineaImpar = u"(<LINE> MOD 2)<>0"_s;

// One message per row, across the printable width, odd lines on grey.
Band listaDeMensajes(const QString& banda, const QString& dataSet, const QString& memo)
{
    // The memo starts at 0.1 and is 0.5 high, which fills the 0.6 band exactly. A longer message
    // needs growToFit on the memo and stretch on the band together.
    return {.name = banda,
            .kind = BandKind::MasterData,
            .height = 0.6,
            .stretch = true,
            .allowSplit = true,
            .dataSetName = dataSet,
            .objects = {MemoObject{.name = memo,
                                   .bounds = {0.0, 0.1, 19.59, 0.5},
                                   .text = u"[%1.\"TXT_ERRO\"]"_s.arg(dataSet),
                                   .font = {.family = u"Arial"_s, .pixelSize = 11},
                                   .allowHtml = true,
                                   .growToFit = true,
                                   .shiftWhenOverlapped = true,
                                   .highlight = {kLineaImpar, kGrisLineaImpar}}}};
}

report::ReportTemplate plantillaRptErrores()
{
    // The paper is 215.9 wide; less two margins of 10.0 that leaves 195.9, ten times the 19.59 the
    // message memos use. Changing the paper or margins means changing those bounds too.
    report::PageTemplate pagina{
        .name = u"Page1"_s, .paperSize = {215.9, 279.4}, .margins = {10.0, 10.0, 10.0, 10.0}};
    pagina.bands = {cabeceraEmpresa(),
                    listaDeMensajes(u"MasterData1"_s, u"CdsRptErrores"_s, u"QryErroresTEX_EROR"_s),
                    listaDeMensajes(u"MasterData2"_s, u"QryGnDloge"_s, u"Memo7"_s),
                    pieDePaginaSuite()};
    return {.name = u"RptErrores"_s, .variables = variablesEncabezado(), .pages = {pagina}};
}

// The defaults suit a required field with no declared length, so a row of the table names only
// what differs: 8 for the two code columns, false for TXT_ERRO.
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
    // The module is passed as owner of the dataset and the dataset as owner of its fields, which
    // is why nothing here deletes them.
    auto* qry = new OMorvatOPR::LvClientDataSet(this);
    qry->setObjectName(u"QryGnDloge"_s);
    qry->setProviderName(u"DtsPGnDloge"_s);
    for (const CampoDloge& campo : kCamposDloge) {
        auto* field = new db::Field(
            db::FieldDef{campo.nombre.toString(), campo.tipo, campo.largo, campo.requerido}, qry);
        field->setDataSet(qry);
    }
    // GenerarRptError looks parameters up by these names, so renaming one here must be matched
    // there.
    qry->params().createParam(db::FieldType::SmallInt, u"PSM_COD_EMPR"_s);
    qry->params().createParam(db::FieldType::Integer, u"PIN_RMT_LOGP"_s);
    qry->params().createParam(db::FieldType::String, u"PST_COD_PROG"_s);
    return qry;
}

report::Report TDtmGnLibre::crearRptErrores()
{
    report::Report rpt(plantillaRptErrores());
    // The handler captures this, so the report must not be used after the module is gone.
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
    // A single space stands for "no title given" and yields the default; an empty title does not
    // match it and is returned as it is.
    return gStTituloRpt == u" "_s ? u"Reporte Errores"_s : gStTituloRpt;
}

// A name that matches no branch leaves Value untouched. The title goes through tituloRptErrores,
// so the printed title and the one set on the template agree.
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
    // These names must equal the dataSetName of the template's bands and the names inside the memo
    // expressions, since the link is made by text.
    m_rptErrores.setDataSet(u"QryGnEmpre"_s, &pQryGnEmpre);
    m_rptErrores.setDataSet(u"CdsRptErrores"_s, &listaErrores());
    m_rptErrores.setDataSet(u"QryGnDloge"_s, m_qryGnDloge);
    m_qryGnDloge->setRemoteServer(pQryGnEmpre.remoteServer());
    // The query is closed before its parameters change and opened afterwards, so a second report
    // fetches the rows of its own session instead of keeping the previous ones.
    m_qryGnDloge->close();
    m_qryGnDloge->params()
        .paramByName(u"PSM_COD_EMPR"_s)
        .setAsSmallInt(empresaRptErrores(pQryGnEmpre));
    m_qryGnDloge->params().paramByName(u"PIN_RMT_LOGP"_s).setAsInteger(pInSessionID);
    m_qryGnDloge->open();

    // The title is changed on a copy of the template, which only takes effect once it is set back,
    // and that has to happen before prepare.
    report::ReportTemplate plantilla = m_rptErrores.reportTemplate();
    plantilla.title = tituloRptErrores();
    m_rptErrores.setReportTemplate(std::move(plantilla));
    m_paginasRptErrores = m_rptErrores.prepare(m_clock());
    vcl::Dialogs::current().showReportPreview(m_paginasRptErrores);
}

}  // namespace UGnLibre
