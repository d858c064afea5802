/*
 * Turns country, department, municipality and locality codes into names in two ways. LocalQuerys
 * opens four client datasets on a connection and looks the codes up in their rows; DiviPol sends
 * the codes to a server method and writes the returned names into the caller's fields.
 * crearDivisionPolitica builds the datasets from the constant tables below and must run before
 * LocalQuerys, while DiviPol does not use them. The datasets are left open after a lookup, so the
 * next one finds them ready.
 */
#include <array>
#include <span>

#include "db/Field.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "remote/Connection.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// The application server's provider that runs the statement a client sends.
constexpr QStringView kProveedorTemporal = u"DtsPTemporal";
// Stands in for the name when a code has no row; LocalQuerys makes an exception for a null or zero
// Loca.
constexpr QStringView kNoExiste = u"NO EXISTE";

// Describes one field created by hand. A largo of 0 means no length is given, and an empty
// etiqueta leaves the field's label untouched.
struct CampoFijo {
    QStringView nombre;
    db::FieldType tipo;
    int largo = 0;
    QStringView etiqueta = {};
};

constexpr CampoFijo kCamposPais[] = {
    {u"cod_pais", db::FieldType::SmallInt, 0, u"Pais"},
    {u"nom_pais", db::FieldType::String, 40, u"Nombre Pais"},
    {u"abr_pais", db::FieldType::String, 8},
    {u"ind_pais", db::FieldType::Integer},
    {u"cod_mone", db::FieldType::SmallInt},
    {u"act_usua", db::FieldType::String, 8},
    {u"act_hora", db::FieldType::DateTime},
    {u"act_esta", db::FieldType::String, 1},
};
constexpr CampoFijo kCamposDpto[] = {
    {u"cod_dpto", db::FieldType::SmallInt},
    {u"nom_mpio", db::FieldType::String, 30, u"Nombre Departamento"},
    {u"cod_pais", db::FieldType::SmallInt},
};
constexpr CampoFijo kCamposMpio[] = {
    {u"cod_pais", db::FieldType::SmallInt},
    {u"cod_dpto", db::FieldType::SmallInt},
    {u"cod_mpio", db::FieldType::SmallInt},
    {u"nom_mpio", db::FieldType::String, 30},
};

// Recipe for one dataset: nombre becomes its object name, sentencia the command sent to the
// server, and filtro a further condition set on the client dataset. With empty campos no fields
// are created by hand.
struct DivisionPolitica {
    QStringView nombre;
    QStringView sentencia;
    QStringView filtro;
    std::span<const CampoFijo> campos;
};

// The statement has no condition of its own, so the filter alone hides a row with cod_pais 0.
constexpr DivisionPolitica kPais{u"QryPais", u"select * from gn_paise", u"cod_pais > 0",
                                 kCamposPais};
// Departments and municipalities share gn_divip and its nom_mpio column; a row with cod_mpio 0
// names the department itself. That is why the department name is read from nom_mpio.
constexpr DivisionPolitica kDpto{
    u"QryDpto", u"select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0",
    u"cod_dpto > 0", kCamposDpto};
constexpr DivisionPolitica kMpio{u"QryMpio",
                                 u"select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip "
                                 u"where   cod_mpio  >  0 and cod_loca = 0",
                                 u"cod_mpio > 0", kCamposMpio};
constexpr DivisionPolitica kLoca{
    u"QryLoca",
    u"select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0",
    u"cod_loca > 0",
    {}};

OMorvatOPR::LvClientDataSet* crearDivision(const DivisionPolitica& division, QObject* owner)
{
    auto* dataset = new OMorvatOPR::LvClientDataSet(owner);
    dataset->setObjectName(division.nombre.toString());
    dataset->setCompany(0);
    dataset->setLvAuditFields(false);
    dataset->setCommandText(division.sentencia.toString());
    // The fields are added while the dataset is still closed; abrirDivision opens it later. Each
    // name has to match a column of the statement.
    for (const CampoFijo& campo : division.campos) {
        auto* field =
            new db::Field(db::FieldDef{campo.nombre.toString(), campo.tipo, campo.largo}, dataset);
        if (!campo.etiqueta.isEmpty()) {
            field->setDisplayLabel(campo.etiqueta.toString());
        }
        field->setDataSet(dataset);
    }
    dataset->setFilter(division.filtro.toString());
    dataset->setFiltered(true);
    return dataset;
}

void abrirDivision(OMorvatOPR::LvClientDataSet& dataset, remote::Connection& conexion)
{
    // An open dataset stays on the connection it was opened with. Passing another connection to
    // LocalQuerys has no effect on it until it is closed.
    if (dataset.active()) {
        return;
    }
    dataset.setRemoteServer(&conexion);
    dataset.setProviderName(kProveedorTemporal.toString());
    dataset.open();
}

// A variant array from 0 with the values in order.
rtl::Variant arregloDe(const QList<rtl::Variant>& valores)
{
    // The upper bound is inclusive: four values give bounds 0 to 3, and an empty list gives 0 to
    // -1, an array without elements.
    rtl::Variant arreglo = rtl::Variant::Array(0, static_cast<int>(valores.size()) - 1);
    for (int i = 0; i < valores.size(); ++i) {
        arreglo.setAt(i, valores[i]);
    }
    return arreglo;
}

QString nombreEn(OMorvatOPR::LvClientDataSet& dataset, const QString& campos,
                 const rtl::Variant& valores, const QString& campoNombre)
{
    // The values pair up by position with the names in campos, which are separated by semicolons.
    // A single name takes a plain value, several take an array in the same order.
    if (!dataset.locate(campos, valores)) {
        return kNoExiste.toString();
    }
    return dataset.fieldByName(campoNombre)->asString();
}

}  // namespace

void TDtmGnLibre::crearDivisionPolitica()
{
    m_qryPais = crearDivision(kPais, this);
    m_qryDpto = crearDivision(kDpto, this);
    m_qryMpio = crearDivision(kMpio, this);
    m_qryLoca = crearDivision(kLoca, this);
}

void TDtmGnLibre::LocalQuerys(remote::Connection& DComConnection, const rtl::Variant& Pais,
                              const rtl::Variant& Dpto, const rtl::Variant& Mpio,
                              const rtl::Variant& Loca, QString& NomPais, QString& NomDpto,
                              QString& NomMpio, QString& NomLoca)
{
    // All four are opened before any name is assigned, so if an open throws, the output arguments
    // keep their old values.
    for (OMorvatOPR::LvClientDataSet* dataset : {m_qryPais, m_qryDpto, m_qryMpio, m_qryLoca}) {
        abrirDivision(*dataset, DComConnection);
    }
    const QString nomMpio = u"nom_mpio"_s;
    NomPais = nombreEn(*m_qryPais, u"cod_pais"_s, Pais, u"nom_pais"_s);
    NomDpto = nombreEn(*m_qryDpto, u"cod_pais;cod_dpto"_s, arregloDe({Pais, Dpto}), nomMpio);
    NomMpio = nombreEn(*m_qryMpio, u"cod_pais;cod_dpto;cod_mpio"_s, arregloDe({Pais, Dpto, Mpio}),
                       nomMpio);
    // Cleared first so that a null Loca, or a 0 without a row, leaves the name empty. Any other
    // code without a row, such as 7, reads NO EXISTE.
    NomLoca.clear();
    if (Loca.isNull()) {
        return;
    }
    if (m_qryLoca->locate(u"cod_pais;cod_dpto;cod_mpio;cod_loca"_s,
                          arregloDe({Pais, Dpto, Mpio, Loca}))) {
        NomLoca = m_qryLoca->fieldByName(nomMpio)->asString();
    } else if (Loca != rtl::Variant(0)) {
        NomLoca = kNoExiste.toString();
    }
}

void TDtmGnLibre::DiviPol(remote::Connection& pDComConnection, db::DataSet& pDataSet,
                          const QList<rtl::Variant>& pValores, const QStringList& pCampos)
{
    // Works on a copy, so the caller's list keeps its nulls: {1, null, null} is sent as {1, 0, 0}.
    QList<rtl::Variant> valores = pValores;
    for (rtl::Variant& valor : valores) {
        if (valor.isNull()) {
            valor = rtl::Variant(0);
        }
    }
    // The slots are the codes sent, the names returned and the reason for a failure. The call
    // fills the last two in place, so their order is part of the agreement with the server method.
    std::array<rtl::Variant, 3> argumentos{arregloDe(valores), rtl::Variant::Array(0, -1),
                                           rtl::Variant(QString())};
    const rtl::Variant respuesta = pDComConnection.call(u"DiviPol"_s, argumentos);
    // An answer of 0 means success. Anything else throws before a field is written, with an empty
    // message when the server gave no reason.
    if (respuesta != rtl::Variant(0)) {
        const rtl::Variant& razon = argumentos[2];
        throw rtl::Exception(razon.isEmptyOrNull() ? QString() : razon.toString());
    }
    const rtl::Variant& nombres = argumentos[1];
    // Names are counted from the array's own lower bound: if it starts at 1, the first field takes
    // element 1. There must be at least as many names as fields. The method neither puts pDataSet
    // into an edit state nor posts it.
    for (int i = 0; i < pCampos.size(); ++i) {
        pDataSet.fieldByName(pCampos[i])
            ->setAsString(nombres.at(nombres.lowBound() + i).toString());
    }
}

}  // namespace UGnLibre
