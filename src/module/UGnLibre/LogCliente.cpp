#include <QStringView>

#include <array>

#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/NumberFormat.h"
#include "rtl/Trim.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// What database drivers put in front of their messages, in the order they
// are removed. A bracketed name that only begins like one of them (another
// ODBC driver's) is text of the message and stays.
constexpr std::array<QStringView, 9> kPrefijosDeControlador = {
    u"[Phys]",
    u"[ODBC]",
    u"[Microsoft]",
    u"[SQL Server Native Client 10.0]",
    u"[SQL Server Native Client 11.0]",
    u"[SQL Server Native Client 12.0]",
    u"[SQL Server]",
    u"dbo.",
    u"[Firedac]",
};

}  // namespace

void TDtmGnLibre::crearListaErrores()
{
    m_cdsRptErrores = new db::ClientDataSet(this);
    m_cdsRptErrores->setObjectName(u"CdsRptErrores"_s);
    m_cdsRptErrores->setFieldDefs(
        {db::FieldDef{u"TXT_ERRO"_s, db::FieldType::String, kLargoMensaje}});
}

db::ClientDataSet& TDtmGnLibre::CdsRptErrores() const
{
    return *m_cdsRptErrores;
}

db::ClientDataSet& TDtmGnLibre::listaErrores()
{
    if (!m_cdsRptErrores->active()) {
        m_cdsRptErrores->createDataSet();
    }
    return *m_cdsRptErrores;
}

void TDtmGnLibre::InicLog()
{
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    listaErrores().emptyDataSet();
}

QString TDtmGnLibre::LimpiarMensaje(const QString& pStMensaje) const
{
    QString texto = pStMensaje;
    for (const QStringView prefijo : kPrefijosDeControlador) {
        texto.remove(prefijo.toString(), Qt::CaseInsensitive);
    }
    return texto;
}

QString TDtmGnLibre::textoConCodigo(const rtl::Variant& pVaCodigo, const QString& pStMensaje) const
{
    QString codigo;
    if (EsNumero(pVaCodigo)) {
        codigo = rtl::FormatFloat(u"0"_s, pVaCodigo.toDouble());
    } else if (!pVaCodigo.isNull()) {
        codigo = pVaCodigo.toString();
    }
    return u"<b>"_s + codigo + u"</b>  "_s + pStMensaje;
}

void TDtmGnLibre::agregarALista(const QString& pStTexto)
{
    // A run logs the same message for an employee's rows one after another:
    // such a row keeps the text of the row before it instead of a copy.
    const QString texto = pStTexto.left(kLargoMensaje);
    if (texto != m_ultimoMensaje) {
        m_ultimoMensaje = texto;
    }
    db::ClientDataSet& lista = listaErrores();
    lista.append();
    lista.fieldByName(u"TXT_ERRO"_s)->setAsString(m_ultimoMensaje);
    lista.post();
}

void TDtmGnLibre::GrabarLogCli(const rtl::Variant& pVaCodigo, const QString& pStMenErro)
{
    gBoIndErro = true;
    agregarALista(textoConCodigo(pVaCodigo, rtl::Trim(LimpiarMensaje(pStMenErro))));
}

void TDtmGnLibre::GrabarLogQ2Cli(const QString& pStMenErro)
{
    const QString mensaje = LimpiarMensaje(pStMenErro);
    gBoIndErro = true;
    agregarALista(rtl::Trim(mensaje));
}

void TDtmGnLibre::CopiarErrores(const QString& pStErrores)
{
    // Declaring the field makes a packet without TEX_EROR fail to load,
    // before any row is added.
    db::ClientDataSet CdsRptErrorAux;
    CdsRptErrorAux.setObjectName(u"CdsRptErrorAux"_s);
    auto* texto = new db::Field(db::FieldDef{u"TEX_EROR"_s, db::FieldType::Memo}, &CdsRptErrorAux);
    texto->setDataSet(&CdsRptErrorAux);
    CdsRptErrorAux.setXmlData(pStErrores);
    for (CdsRptErrorAux.first(); !CdsRptErrorAux.eof(); CdsRptErrorAux.next()) {
        agregarALista(texto->asString());
    }
}

void TDtmGnLibre::CerrarLog([[maybe_unused]] rtl::DateTime pDtHorInic, rtl::DateTime& pDtHorFina)
{
    pDtHorFina = m_clock();
}

}  // namespace UGnLibre
