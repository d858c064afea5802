/*
 * Builds the datasets, the in-memory table and the export filters of the vacation module, and
 * computes the day on which a vacation ends. CalDiasHab goes from the employee's group to the
 * group's calendar, using a position index over QryNmGprot and a day index over QryGnCalen; both
 * are filled when their dataset opens and dropped when it closes. The answer comes from the day
 * index at once, while the matching filter on QryGnCalen waits for the event loop, so the visible
 * rows lag behind the call. Callbacks that may be unset carry events to the outside.
 */
#include "module/DNmPvaca/TDtmNmPvaca.h"

#include <QMetaObject>

#include <cmath>
#include <initializer_list>

#include "db/Field.h"
#include "rtl/DateFormat.h"
#include "rtl/Exception.h"

using namespace Qt::Literals::StringLiterals;

namespace DNmPvaca {

namespace {

using db::FieldType;
using OMorvatOPR::LvClientDataSet;

constexpr QStringView kNoCompanyCalendar = u"No Existe Calendario Definido para esta Empresa!!!";

// Specs that set a flag name it (designated initializers): a row of bare
// booleans does not say which one is on.
struct FieldSpec {
    // The texts are plain pointers to literals, so a spec can be built without allocating;
    // addFields and remote turn them into QString.
    const char16_t* name;
    FieldType type;
    int size = 0;
    const char16_t* label = nullptr;
    bool key = false;
    bool required = false;
    bool readOnly = false;
};

struct ParamSpec {
    const char16_t* name;
    FieldType type;
};

// Creates one field for each spec, in the order given, with the dataset as its owner. Label and
// provider flags are set before setDataSet attaches the field, so the dataset receives it
// complete.
void addFields(db::DataSet* dataSet, std::initializer_list<FieldSpec> specs)
{
    for (const FieldSpec& spec : specs) {
        auto* field = new db::Field(db::FieldDef{QString::fromUtf16(spec.name), spec.type,
                                                 spec.size, spec.required, spec.readOnly},
                                    dataSet);
        if (spec.label)
            field->setDisplayLabel(QString::fromUtf16(spec.label));
        // A key field gets all three flags in one call. A field without the mark keeps the flags
        // it was created with.
        if (spec.key)
            field->setProviderFlags(db::ProviderFlag::InKey | db::ProviderFlag::InWhere |
                                    db::ProviderFlag::InUpdate);
        field->setDataSet(dataSet);
    }
}

// The statement's own parameters take the types given here; a dataset
// without a client statement gets them created in this order.
LvClientDataSet* remote(QObject* owner, const char16_t* name, const char16_t* provider,
                        const QStringList& lines, std::initializer_list<ParamSpec> params)
{
    // Every dataset that talks to the server is made here, so company 0 and the switched-off audit
    // fields hold for all of them until someone changes them.
    auto* dataSet = new LvClientDataSet(owner);
    dataSet->setObjectName(QString::fromUtf16(name));
    dataSet->setProviderName(QString::fromUtf16(provider));
    dataSet->setCompany(0);
    dataSet->setLvAuditFields(false);
    // An empty list means that the client sends no statement of its own; the parameters then come
    // only from the specs below.
    if (!lines.isEmpty())
        dataSet->setSql(lines);
    for (const ParamSpec& spec : params) {
        const QString paramName = QString::fromUtf16(spec.name);
        // The statement is set before this search, so a parameter that it brought along is reused
        // and not created a second time.
        db::Param* param = dataSet->params().findParam(paramName);
        if (!param)
            param = &dataSet->params().createParam(spec.type, paramName);
        // Gives the parameter the spelling of the spec, whichever spelling it was found under.
        param->setName(paramName);
        param->setDataType(spec.type);
    }
    return dataSet;
}

// Shared by the queries that select by company and employee. A list declared at namespace scope
// keeps its elements alive as long as itself, so it can be passed to one builder after another.
const std::initializer_list<ParamSpec> kEmployeeParams = {{u"pcodempr", FieldType::SmallInt},
                                                          {u"pcodempl", FieldType::Float}};

// Reads the active contracts and takes no parameters. Company, employee and contract number
// together form the key, so these are the fields marked for locating a row on update.
LvClientDataSet* makeQryNmPvaca(QObject* owner)
{
    auto* dataSet =
        remote(owner, u"QryNmPvaca", u"DtsPNmPvaca",
               {
                   u"SELECT "_s,
                   u"  COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, TIP_CONT, TIP_SALA,"_s,
                   u"  FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO,"_s,
                   u"  COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4,"_s,
                   u"  COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE"_s,
                   u"FROM "_s,
                   u"  NM_CONTR"_s,
                   u"WHERE "_s,
                   u"  IND_ACTI = 'A'"_s,
               },
               {});
    addFields(dataSet, {
                           {.name = u"cod_empr",
                            .type = FieldType::SmallInt,
                            .label = u"Código Empresa",
                            .key = true},
                           {.name = u"cod_empl",
                            .type = FieldType::Float,
                            .label = u"Identificación",
                            .key = true},
                           {.name = u"nro_cont",
                            .type = FieldType::FixedChar,
                            .size = 12,
                            .label = u"Nro. Contrato",
                            .key = true},
                           {u"ind_acti", FieldType::FixedChar, 1, u"Ind. Actividad"},
                           {u"sue_basi", FieldType::Float, 0, u"Sueldo Básico"},
                           {u"tip_cont", FieldType::FixedChar, 1, u"Tipo Contrato"},
                           {u"tip_sala", FieldType::FixedChar, 1, u"Tipo Salario"},
                           {u"fec_ingr", FieldType::DateTime, 0, u"Fecha Inicio"},
                           {u"cod_ccos", FieldType::SmallInt, 0, u"Centro de Costo"},
                           {u"cod_carg", FieldType::FixedChar, 6, u"Cargo"},
                           {u"cod_tnom", FieldType::SmallInt, 0, u"Clase de Nómina"},
                           {u"cod_gpro", FieldType::SmallInt, 0, u"Grupo de Prototipos"},
                           {u"cod_cenp", FieldType::SmallInt, 0, u"Centro de Trabajo"},
                           {u"fec_reso", FieldType::DateTime, 0, u"Fecha Resolución"},
                           {u"cod_arbo", FieldType::SmallInt, 0, u"Arbol"},
                           {u"ide_arbo", FieldType::FixedChar, 2, u"Identificador"},
                           {u"cod_niv1", FieldType::Integer, 0, u"Nivel 1"},
                           {u"cod_niv2", FieldType::Integer, 0, u"Nivel 2"},
                           {u"cod_niv3", FieldType::Integer, 0, u"Nivel 3"},
                           {u"cod_niv4", FieldType::Integer, 0, u"Nivel 4"},
                           {u"cod_niv5", FieldType::Integer, 0, u"Nivel 5"},
                           {u"cod_niv6", FieldType::Integer, 0, u"Nivel 6"},
                           {u"cod_niv7", FieldType::Integer, 0, u"Nivel 7"},
                           {u"rmt_nive", FieldType::Integer, 0, u"Dependencia"},
                       });
    // A lookup field: it takes the row's cod_empr, finds the same COD_EMPR in another dataset and
    // shows that row's INI_EMPR. The other dataset is null here and is supplied later through
    // setCompanyDataSet.
    auto* company = new db::Field(db::FieldDef{u"DtfNmbEmpresa"_s, FieldType::String, 10}, dataSet);
    company->setDisplayLabel(u"Nombre Empresa"_s);
    company->setLookup(u"cod_empr"_s, nullptr, u"COD_EMPR"_s, u"INI_EMPR"_s);
    company->setDataSet(dataSet);
    return dataSet;
}

// Gives, for each SEC_EMPL of an employee, the highest SEC_APLA that still has days left. With
// SEC_APLA 1, 2 and 3 holding 0, 5 and 0 days left, the answer is 2; a SEC_EMPL with nothing left
// yields no row at all.
LvClientDataSet* makeQryNmAplva(QObject* owner)
{
    return remote(owner, u"QryNmAplva", u"DtsPNmAplva",
                  {
                      u"SELECT "_s,
                      u"  SEC_EMPL, MAX(SEC_APLA)SEC_APLA"_s,
                      u"FROM "_s,
                      u"  NM_APLVA"_s,
                      u"WHERE "_s,
                      u"  COD_EMPR = :PCODEMPR AND"_s,
                      u"  COD_EMPL = :PCODEMPL AND"_s,
                      u"  (DIA_APLA - DIA_TOMA) > 0 "_s,
                      u"GROUP BY SEC_EMPL"_s,
                  },
                  kEmployeeParams);
}

// Reads one application of days together with the vacation period it belongs to. The join needs
// all four columns, company, employee, contract and SEC_EMPL; with fewer, rows of another contract
// could match. The last two parameters take the pair of values that QryNmAplva selects.
LvClientDataSet* makeQryVacApla(QObject* owner)
{
    auto* dataSet = remote(
        owner, u"QryVacApla", u"DtsPVacApla",
        {
            u"SELECT "_s,
            u"  A.SEC_EMPL, B.PER_DISF, A.DIA_APLA, A.DIA_TOMA, A.SEC_APLA, (A.DIA_APLA-A.DIA_TOMA)DIA_PEND,"_s,
            u"  B.FEC_CAU1, B.FEC_CAU2, A.TIP_INTE, A.TIP_DIAS "_s,
            u"FROM "_s,
            u"  NM_APLVA A, NM_VACAC B"_s,
            u"WHERE "_s,
            u"  A.COD_EMPR = B.COD_EMPR AND"_s,
            u"  A.COD_EMPL = B.COD_EMPL AND"_s,
            u"  A.NRO_CONT = B.NRO_CONT AND"_s,
            u"  A.SEC_EMPL = B.SEC_EMPL AND"_s,
            u"  A.COD_EMPR = :PCODEMPR AND"_s,
            u"  A.COD_EMPL = :PCODEMPL AND"_s,
            u"  A.SEC_EMPL = :PSECEMPL AND"_s,
            u"  A.SEC_APLA = :PSECAPLA"_s,
        },
        {{u"pcodempr", FieldType::SmallInt},
         {u"pcodempl", FieldType::Float},
         {u"psecempl", FieldType::SmallInt},
         {u"psecapla", FieldType::SmallInt}});
    // DIA_PEND is the difference computed in the statement and has no column to write back to,
    // hence read-only.
    addFields(dataSet, {
                           {.name = u"SEC_EMPL", .type = FieldType::SmallInt, .required = true},
                           {.name = u"PER_DISF", .type = FieldType::SmallInt, .required = true},
                           {.name = u"SEC_APLA", .type = FieldType::SmallInt, .required = true},
                           {.name = u"DIA_APLA", .type = FieldType::Float, .required = true},
                           {.name = u"DIA_TOMA", .type = FieldType::Float, .required = true},
                           {.name = u"DIA_PEND", .type = FieldType::Float, .readOnly = true},
                           {.name = u"FEC_CAU1", .type = FieldType::DateTime, .required = true},
                           {.name = u"FEC_CAU2", .type = FieldType::DateTime, .required = true},
                           {u"TIP_INTE", FieldType::FixedChar, 1},
                           {u"TIP_DIAS", FieldType::FixedChar, 1},
                       });
    return dataSet;
}

LvClientDataSet* makeQryBiEmple(QObject* owner)
{
    auto* dataSet = remote(owner, u"QryBiEmple", u"DtsPBiEmple",
                           {
                               u"SELECT "_s,
                               u"  NOM_EMPL, APE_EMPL"_s,
                               u"FROM "_s,
                               u"  BI_EMPLE"_s,
                               u"WHERE "_s,
                               u"  COD_EMPR = :PCODEMPR AND"_s,
                               u"  COD_EMPL = :PCODEMPL"_s,
                           },
                           kEmployeeParams);
    addFields(dataSet,
              {{u"NOM_EMPL", FieldType::String, 40}, {u"APE_EMPL", FieldType::String, 40}});
    return dataSet;
}

// Keeps periods whose difference is exactly 0 as well, unlike QryNmAplva, which asks for more than
// 0. Whoever reads these rows must expect a DIA_PEND of 0.
LvClientDataSet* makeQryNmVacac(QObject* owner)
{
    return remote(owner, u"QryNmVacac", u"DtsPNmVacac",
                  {
                      u"SELECT "_s,
                      u"  COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2,"_s,
                      u"  (DIA_ACUM - DIA_TOMT) DIA_PEND, DIA_TOMD, FEC_DIS1, FEC_DIS2"_s,
                      u"FROM "_s,
                      u"  NM_VACAC"_s,
                      u"WHERE "_s,
                      u"  COD_EMPR = :PCODEMPR AND"_s,
                      u"  COD_EMPL = :PCODEMPL AND"_s,
                      u"  (DIA_ACUM - DIA_TOMT) >= 0"_s,
                  },
                  kEmployeeParams);
}

// The descending order matters: the first row is the one with the latest FEC_CAU2, so a reader
// needs no search.
LvClientDataSet* makeQryFecCau2(QObject* owner)
{
    auto* dataSet = remote(owner, u"QryFecCau2", u"DtsPFecCau2",
                           {
                               u"SELECT "_s,
                               u"  FEC_CAU2, PER_DISF"_s,
                               u"FROM "_s,
                               u"  NM_VACAC"_s,
                               u"WHERE "_s,
                               u"  COD_EMPR = :PCODEMPR AND"_s,
                               u"  COD_EMPL = :PCODEMPL"_s,
                               u"ORDER BY FEC_CAU2 DESC"_s,
                           },
                           kEmployeeParams);
    addFields(dataSet, {{.name = u"FEC_CAU2", .type = FieldType::DateTime, .required = true},
                        {.name = u"PER_DISF", .type = FieldType::SmallInt, .required = true}});
    return dataSet;
}

// A MAX without GROUP BY always answers one row. For an employee without any period its SEC_EMPL
// is null, so an empty result is not the sign to test for.
LvClientDataSet* makeQryMaxSec(QObject* owner)
{
    return remote(owner, u"QryMaxSec", u"DtsPMaxSec",
                  {
                      u"SELECT "_s,
                      u"  MAX(SEC_EMPL)SEC_EMPL "_s,
                      u"FROM "_s,
                      u"  NM_VACAC"_s,
                      u"WHERE "_s,
                      u"  COD_EMPR = :PCODEMPR AND"_s,
                      u"  COD_EMPL = :PCODEMPL"_s,
                  },
                  kEmployeeParams);
}

// The filter that keeps the days of `calendar` from `from` on, the code
// followed by AND without a blank as the suite has always written it.
// Numbers in a filter carry no sign, so a negative code is written as a
// text, which the filter reads back as a number for a number field. The day is written in the
// user's short date format (and time), unless that text reads back as another moment (it carries no
// milliseconds) or not at all: then as its day count, which the filter compares with a date
// exactly.
QString calendarFilter(std::int64_t calendar, rtl::DateTime from)
{
    // Code 5 is written as 5 and code -3 as '-3'. With a day text of 01/03/2024 the first gives
    // COD_TIPC = 5AND FEC_CALE >= '01/03/2024'.
    const QString code =
        calendar < 0 ? u"'"_s + QString::number(calendar) + u"'"_s : QString::number(calendar);
    QString day = rtl::DateTimeToStr(from);
    rtl::DateTime readBack = 0;
    // A moment with milliseconds, or a short format that loses the century, fails the comparison
    // and is written as a number; 17 significant digits bring back exactly the same double. A
    // negative day count would need a sign, which a filter number cannot carry, so it stays a text
    // even when that text does not read back.
    if (from >= 0 && !(rtl::TryStrToDateTime(day, readBack) && readBack == from))
        return u"COD_TIPC = "_s + code + u"AND FEC_CALE >= "_s + QString::number(from, 'g', 17);
    // The date format is the user's and may itself contain an apostrophe; doubled, it does not end
    // the quoted text early.
    day.replace(u"'"_s, u"''"_s);
    return u"COD_TIPC = "_s + code + u"AND FEC_CALE >= '"_s + day + u"'"_s;
}

// Whether `value` is a day the platform can write as a date (years 1 to 9999).
bool writableDay(rtl::DateTime value)
{
    static const double first = rtl::EncodeDate(1, 1, 1);
    static const double last = rtl::EncodeDate(9999, 12, 31);
    // The time of day is cut off first, so 31 December 9999 at 18:00 still counts as writable
    // although its value is greater than the last day's.
    const double day = std::trunc(value);
    return day >= first && day <= last;
}

// Builds the working table that exists only in the client: it has no provider and no statement, so
// it is not among remoteDataSets.
db::ClientDataSet* makeTblVacaEmpl(QObject* owner)
{
    auto* table = new db::ClientDataSet(owner);
    table->setObjectName(u"TblVacaEmpl"_s);
    addFields(table, {
                         {u"SEC_EMPL", FieldType::Float, 0, u"Est. Vac."},
                         {u"EST_VACA", FieldType::String, 1, u"Est. Vac."},
                         {u"PRO_CESA", FieldType::String, 1, u"Proc."},
                         {u"FEC_DESD", FieldType::DateTime, 0, u"Fecha Desde"},
                         {u"FEC_HAST", FieldType::DateTime, 0, u"Fecha Hasta"},
                         {u"COD_EMPL", FieldType::Float, 0, u"Identificación"},
                         {u"NOM_EMPL", FieldType::String, 25, u"Nombres"},
                         {u"APE_EMPL", FieldType::String, 25, u"Apellidos"},
                         {u"NRO_CONT", FieldType::String, 12, u"Contrato"},
                         {u"PER_DISF", FieldType::Float, 0, u"Período"},
                         {u"DIA_PEND", FieldType::Float, 0, u"Días Pend."},
                         {u"FEC_INDI", FieldType::DateTime, 0, u"Fec. Inic. Disfrute"},
                         {u"SEC_APLA", FieldType::Float},
                         {u"FEC_PAGO", FieldType::DateTime, 0, u"Fecha Pago"},
                         {u"TIP_DIAS", FieldType::String, 1},
                     });
    // Comes after addFields, because the specs above are the only description of the columns this
    // table has.
    table->createDataSet();
    return table;
}

}  // namespace

// Every component gets this module as its QObject owner and is destroyed with it, so the
// destructor has nothing to release. The body then adds the names, the remaining fields and the
// event handlers. The handlers are attached last, so opening a dataset from outside finds them in
// place. They capture this, which is valid because the datasets belong to the module.
TDtmNmPvaca::TDtmNmPvaca(QObject* owner)
    : QObject(owner),
      QryNmPvaca(makeQryNmPvaca(this)),
      DtsTblVacaEmpl(new db::DataSource(this)),
      QryNmAplva(makeQryNmAplva(this)),
      QryVacApla(makeQryVacApla(this)),
      QryBiEmple(makeQryBiEmple(this)),
      QryNmVacac(makeQryNmVacac(this)),
      QryFecCau2(makeQryFecCau2(this)),
      QryMaxSec(makeQryMaxSec(this)),
      TblVacaEmpl(makeTblVacaEmpl(this)),
      QryTemporal(remote(this, u"QryTemporal", u"DtsPTemporal", {}, {})),
      QryGnEmpre(
          remote(this, u"QryGnEmpre", u"DtsGnEmpre", {}, {{u"PSM_COD_EMPR", FieldType::SmallInt}})),
      QryEmpleado(remote(this, u"QryEmpleado", u"DtsPEmpleado", {},
                         {{u"CODEMPR", FieldType::SmallInt}, {u"COD_EMPL", FieldType::Float}})),
      QryNmContr(remote(this, u"QryNmContr", u"DtsPNmContr", {},
                        {{u"PCODEMPR", FieldType::SmallInt},
                         {u"PCODEMPL", FieldType::Float},
                         {u"PNROCONT", FieldType::String}})),
      QryNmGprot(
          remote(this, u"QryNmGprot", u"DtsPNmGprot", {}, {{u"PCODEMPR", FieldType::SmallInt}})),
      QryGnCalen(
          remote(this, u"QryGnCalen", u"DtsPGnCalen", {}, {{u"PCODEMPR", FieldType::SmallInt}})),
      QryNmParco(
          remote(this, u"QryNmParco", u"DtsPNmParco", {}, {{u"PCODEMPR", FieldType::SmallInt}})),
      frxPDFExport1(new PdfExportFilter(this)),
      frxSimpleTextExport1(new TextExportFilter(this))
{
    setObjectName(QStringLiteral("DtmNmPvaca"));
    DtsTblVacaEmpl->setObjectName(u"DtsTblVacaEmpl"_s);
    frxPDFExport1->setObjectName(u"frxPDFExport1"_s);
    frxSimpleTextExport1->setObjectName(u"frxSimpleTextExport1"_s);
    // Linked in the body, where both the source and the table are sure to exist, whatever order
    // the members are created in.
    DtsTblVacaEmpl->setDataSet(TblVacaEmpl);

    // These datasets were created without a statement, so their fields are declared here. What the
    // server sends for them has to fit these names and types.
    addFields(QryGnEmpre,
              {
                  {.name = u"COD_EMPR", .type = FieldType::SmallInt, .required = true},
                  {.name = u"INI_EMPR", .type = FieldType::FixedChar, .size = 10, .required = true},
                  {.name = u"NOM_EMPR", .type = FieldType::FixedChar, .size = 80, .required = true},
                  {u"BMP_REPO", FieldType::Blob},
                  {.name = u"NIT_EMPR", .type = FieldType::Float, .required = true},
                  {u"PAI_EMPR", FieldType::SmallInt},
              });
    addFields(QryEmpleado,
              {
                  {.name = u"COD_EMPL", .type = FieldType::Float, .required = true},
                  {u"NOM_EMPL", FieldType::String, 40},
                  {u"APE_EMPL", FieldType::String, 40},
                  {.name = u"NRO_CONT", .type = FieldType::FixedChar, .size = 12, .required = true},
                  {u"COD_GPRO", FieldType::SmallInt},
                  {u"COD_INTE", FieldType::String, 20},
              });
    addFields(QryNmContr, {
                              {u"COD_CCOS", FieldType::SmallInt},
                              {u"COD_TNOM", FieldType::SmallInt},
                              {u"COD_GPRO", FieldType::SmallInt},
                              {u"COD_CENP", FieldType::SmallInt},
                              {u"COD_ARBO", FieldType::SmallInt},
                              {u"COD_CARG", FieldType::FixedChar, 6},
                              {u"FEC_RESO", FieldType::DateTime},
                              {u"IDE_ARBO", FieldType::FixedChar, 2},
                              {u"COD_NIV1", FieldType::Integer},
                              {u"COD_NIV2", FieldType::Integer},
                              {u"COD_NIV3", FieldType::Integer},
                              {u"COD_NIV4", FieldType::Integer},
                              {u"COD_NIV5", FieldType::Integer},
                              {u"COD_NIV6", FieldType::Integer},
                              {u"COD_NIV7", FieldType::Integer},
                              {u"RMT_NIVE", FieldType::Integer},
                          });
    addFields(QryNmParco, {{u"COD_VACT", FieldType::SmallInt}});

    // The handlers only pass the event on to the methods of the same name, which hold the
    // behaviour. The action of a reconcile error travels by reference, so what the method decides
    // reaches the dataset.
    QryNmPvaca->afterOpen = [this](db::DataSet& dataSet) { QryNmPvacaAfterOpen(dataSet); };
    QryNmPvaca->onReconcileError = [this](db::DataSet& dataSet, const rtl::Exception& error,
                                          OMorvatOPR::UpdateKind kind,
                                          OMorvatOPR::ReconcileAction& action) {
        QryNmPvacaReconcileError(dataSet, error, kind, action);
    };
    TblVacaEmpl->afterClose = [this](db::DataSet& dataSet) { TblVacaEmplAfterClose(dataSet); };
    TblVacaEmpl->afterPost = [this](db::DataSet& dataSet) { TblVacaEmplAfterPost(dataSet); };

    // The index stores row positions, which mean nothing once the rows are replaced, so it is
    // rebuilt at each opening and emptied at each closing.
    QryNmGprot->afterOpen = [this](db::DataSet&) { indexGroups(); };
    QryNmGprot->afterClose = [this](db::DataSet&) { m_groupPositions.clear(); };
    QryGnCalen->afterOpen = [this](db::DataSet& dataSet) {
        // Without the calendar's fields CalDiasHab reports the missing one.
        if (CalendarIndex::canRead(dataSet))
            indexCalendar();
        // A restriction still to hand over applies to the new rows, from
        // their first; the walk's position was one in the old ones.
        if (m_pendingRestriction) {
            m_pendingRestriction->walk = {};
            applyCalendarRestriction();
        }
    };
    // The filter is not touched here: a dataset that loads new data while
    // open closes in the middle of it, with the filter for the new rows
    // already made from the text it had.
    QryGnCalen->afterClose = [this](db::DataSet&) {
        // With the flag off, CalDiasHab builds the index again if the dataset is open, and
        // otherwise treats the calendar as missing.
        m_calendarIndex.clear();
        m_calendarIndexed = false;
    };
}

TDtmNmPvaca::~TDtmNmPvaca() = default;

QList<OMorvatOPR::LvClientDataSet*> TDtmNmPvaca::remoteDataSets() const
{
    // Must list every dataset made with remote(): setRemoteServer goes through this list, and a
    // dataset left out would get no server.
    return {QryNmPvaca,  QryNmAplva, QryVacApla,  QryBiEmple, QryNmVacac, QryFecCau2, QryMaxSec,
            QryTemporal, QryGnEmpre, QryEmpleado, QryNmContr, QryNmGprot, QryGnCalen, QryNmParco};
}

void TDtmNmPvaca::setRemoteServer(db::ProviderServer* server)
{
    for (OMorvatOPR::LvClientDataSet* dataSet : remoteDataSets())
        dataSet->setRemoteServer(server);
}

void TDtmNmPvaca::setCompanyDataSet(db::DataSet* companies)
{
    // Completes the lookup field made in makeQryNmPvaca. The dataset given here has to offer
    // COD_EMPR and INI_EMPR, the two names that lookup uses.
    QryNmPvaca->fieldByName(u"DtfNmbEmpresa"_s)->setLookupDataSet(companies);
}

void TDtmNmPvaca::QryNmPvacaAfterOpen(db::DataSet&)
{
    // The callback is optional: without one, opening the contracts just has no further effect.
    if (cargueRegistros)
        cargueRegistros();
}

void TDtmNmPvaca::QryNmPvacaReconcileError(db::DataSet& dataSet, const rtl::Exception& error,
                                           OMorvatOPR::UpdateKind kind,
                                           OMorvatOPR::ReconcileAction& action)
{
    // The decision is left to the dataset's own standard handling, which receives the action to
    // fill in.
    QryNmPvaca->TersanReconcileError(dataSet, error, kind, action);
}

void TDtmNmPvaca::TblVacaEmplAfterClose(db::DataSet&)
{
    // Writes a fixed 0, as a closed table has no rows to ask for.
    if (setCounterCaption)
        setCounterCaption(u"Número de registros : 0"_s);
}

void TDtmNmPvaca::TblVacaEmplAfterPost(db::DataSet& dataSet)
{
    // Runs after the post, so the count already includes a row that was just added.
    if (setCounterCaption)
        setCounterCaption(u"Número de registros : "_s + QString::number(dataSet.recordCount()));
}

// The field `name` of `dataSet`, remembered in `cache` while it exists,
// belongs to the dataset and keeps its name. Raises the field-not-found
// error. The cache holds a copy of the name the field had, which shares its
// text: a field renamed since holds another text, so comparing the texts'
// addresses tells whether it kept its name without comparing characters.
db::Field* TDtmNmPvaca::cachedField(CachedField& cache, db::DataSet& dataSet, const QString& name)
{
    db::Field* field = cache.field.data();
    // The field is used again only if it still exists, belongs to the dataset of this call and has
    // kept its name. CalDiasHab may receive a different employee dataset each time; the second
    // test then fails and the field is looked up anew.
    const bool kept = field && field->dataSet() == &dataSet &&
                      (field->fieldName().constData() == cache.name.constData() ||
                       field->fieldName().compare(name, Qt::CaseInsensitive) == 0);
    if (!kept) {
        field = dataSet.fieldByName(name);
        cache.field = field;
    }
    // Takes over the field's present text also when only the slower comparison matched, so that
    // the next call succeeds on the addresses alone.
    if (field->fieldName().constData() != cache.name.constData())
        cache.name = field->fieldName();
    return field;
}

// Finds the day on which a vacation of gDiaVaca working days from gFecInic ends and puts it in
// lFechAu1. From a Friday with 3 days, and a weekend that is not working, it walks Friday to
// Tuesday: five days visited, three counted, answer Tuesday. The steps depend on each other:
// group, group row, calendar code, walk, checks. Errors up to the span check leave lFechAu1
// untouched; the last one comes after it was set.
void TDtmNmPvaca::CalDiasHab(db::DataSet& QryEmpleado, rtl::DateTime gFecInic, double gDiaVaca,
                             rtl::DateTime& lFechAu1)
{
    // Reads from the dataset the caller passes, whose name hides the module's own QryEmpleado
    // inside this method.
    const rtl::Variant group = cachedField(m_employeeGroup, QryEmpleado, u"COD_GPRO"_s)->value();
    if (group.isEmptyOrNull())
        throw rtl::Exception(
            u"No Existe Código de Grupo de Prototipos Asignado a este Empleado!!!"_s);
    // Besides answering, a successful search leaves QryNmGprot on the group's row, and the
    // calendar code below is read from that row.
    if (!locateGroup(group))
        throw rtl::Exception(
            u"No Existe Calendario de Vacaciones Asignado A Grupo de Prototipos!!!"_s);
    const rtl::Variant calendar = cachedField(m_groupCalendar, *QryNmGprot, u"CAL_VACA"_s)->value();
    if (calendar.isEmptyOrNull())
        throw rtl::Exception(
            u"No Existe Calendario de Vacaciones Asignado A Grupo de Prototipos!!!"_s);

    // Reached when the calendar was opened without one of its fields, or when an earlier build
    // failed. Building here raises that error to the caller, who can show it.
    if (QryGnCalen->active() && !m_calendarIndexed)
        indexCalendar();
    // The restriction writes the first day as a date: one that has none
    // fails as writing it does.
    if (!writableDay(gFecInic))
        rtl::DateTimeToStr(gFecInic);
    // Only whole days are counted: 7.5 becomes 7, and 0.5 becomes 0.
    const double days = std::trunc(gDiaVaca);
    CalendarRestriction restriction{calendar.toInt64(), gFecInic, {}};
    if (m_calendarIndexed)
        restriction.walk =
            m_calendarIndex.walk(static_cast<double>(restriction.calendar), gFecInic, days);
    // Handed over before the checks, so the calendar on view follows this call even when one of
    // them raises. The filter itself is set later, and nothing below reads QryGnCalen.
    restrictCalendar(restriction);

    const CalendarIndex::Walk& walk = restriction.walk;
    // Zero covers three cases: a calendar code without rows, a first day after the calendar's last
    // one, and a calendar dataset that is closed, where no walk took place.
    if (walk.restricted == 0)
        throw rtl::Exception(kNoCompanyCalendar.toString());
    // Counting from a day before the calendar would start at its first day
    // and end before the vacation does: a mistyped year must not become a
    // vacation thousands of years long.
    if (const auto& span = walk.span; span && gFecInic < span->first) {
        // The check above cannot catch this. With a calendar that starts on 1 January 2020 and a
        // first day of 15 July 2002, every row is on or after that day, so the restricted count is
        // the whole calendar.
        throw rtl::Exception(
            u"%1 El primer día de vacaciones (%2) es anterior al calendario de vacaciones del "
            u"grupo, que va del %3 al %4."_s.arg(kNoCompanyCalendar, rtl::DateToStr(gFecInic),
                                                 rtl::DateToStr(span->first),
                                                 rtl::DateToStr(span->last)));
    }
    // At this point there is at least one day to walk, so nothing was visited only if the whole
    // number of days is zero or less. The caller's date then stays as it was and no error follows.
    if (walk.visited > 0)
        lFechAu1 = walk.lastDay;
    // With 15 days asked for and 9 working days left in the calendar this raises, and lFechAu1
    // already holds the calendar's last day walked. A caller must not take that date as a result.
    if (walk.counted < days)
        throw rtl::Exception(
            u"No Existe Calendario Definido para calculo de Periodos de Disfrute!!!"_s);
}

void TDtmNmPvaca::indexGroups()
{
    m_groupPositions.clear();
    // A missing field leaves the index empty and raises nothing here, in the middle of an opening;
    // the search in locateGroup reports it when a group is needed.
    const db::Field* code = QryNmGprot->findField(u"COD_GPRO"_s);
    if (!code)
        return;
    const int count = QryNmGprot->recordCount();
    for (int position = 0; position < count; ++position) {
        const rtl::Variant value = code->valueAt(position);
        // Nulls and texts are left out. try_emplace keeps the first entry, so for a code found at
        // positions 2 and 5 the index answers 2.
        if (value.isNumeric())
            m_groupPositions.try_emplace(value.toDouble(), position);
    }
}

// The index answers for a numeric code when the row it names still holds
// that group; anything else goes to the dataset's own search, which also
// raises when the field is missing.
bool TDtmNmPvaca::locateGroup(const rtl::Variant& group)
{
    if (group.isNumeric()) {
        const auto found = m_groupPositions.find(group.toDouble());
        // The rows can have changed since the index was filled, so the position is checked against
        // the present count before moving there.
        if (found != m_groupPositions.end() && found->second < QryNmGprot->recordCount()) {
            QryNmGprot->moveTo(found->second);
            // The row may meanwhile hold another group. The cursor has then moved already, and the
            // search below has to set it again.
            if (cachedField(m_groupCode, *QryNmGprot, u"COD_GPRO"_s)->value() == group)
                return true;
        }
    }
    // Handles codes that are not numeric, codes missing from the index and positions that no
    // longer fit.
    return QryNmGprot->locate(u"COD_GPRO"_s, group);
}

void TDtmNmPvaca::indexCalendar()
{
    // Switched off first and on only at the end, so a build that raises leaves the index marked as
    // unusable.
    m_calendarIndexed = false;
    // Rows hidden by an earlier restriction would otherwise be missing from the index, and a
    // vacation for another calendar would find no days.
    if (QryGnCalen->filtered()) {
        // The index holds every day, also those the current filter hides.
        QryGnCalen->setFiltered(false);
        try {
            m_calendarIndex.build(*QryGnCalen);
        } catch (...) {
            // The filter is put back on this path too, so a failed build does not change which
            // rows are on view.
            QryGnCalen->setFiltered(true);
            throw;
        }
        QryGnCalen->setFiltered(true);
    } else {
        m_calendarIndex.build(*QryGnCalen);
    }
    m_calendarIndexed = true;
}

void TDtmNmPvaca::restrictCalendar(const CalendarRestriction& restriction)
{
    // A pending restriction means that a call is already queued. Three calculations in one event
    // handler queue one call, and it applies the third restriction, as each one replaces the last.
    const bool scheduled = m_pendingRestriction.has_value();
    m_pendingRestriction = restriction;
    if (!scheduled)
        QMetaObject::invokeMethod(
            this, [this] { applyCalendarRestriction(); }, Qt::QueuedConnection);
}

// Filtering tests every row of QryGnCalen, so it is done once for a run of
// calls, with the last call's restriction and the position its walk ended
// on: the row after the last day walked over, or Eof past the last one.
void TDtmNmPvaca::applyCalendarRestriction()
{
    // Nothing is left when the opening of QryGnCalen has applied the restriction before the queued
    // call arrived.
    if (!m_pendingRestriction)
        return;
    const CalendarRestriction restriction = *m_pendingRestriction;
    // Emptied before the filter is touched, so a restriction requested while the filter changes
    // counts as new and queues its own call.
    m_pendingRestriction.reset();
    try {
        // Leaves the same rows, in the same order, that the walk counted as restricted, which is
        // why the walk's count can serve as a position below.
        QryGnCalen->setFilter(calendarFilter(restriction.calendar, restriction.from));
        QryGnCalen->setFiltered(true);
    } catch (const rtl::Exception&) {
        // A filter that does not read in either form (a day before 1900 in
        // a format that does not read back) gets here, in the event loop,
        // which has no one to tell: the calendar is shown whole rather than
        // under another call's restriction. No call's answer depends on it.
        QryGnCalen->setFiltered(false);
        return;
    }
    const int count = QryGnCalen->recordCount();
    // On a closed or empty calendar there is no row to move to.
    if (!QryGnCalen->active() || count == 0)
        return;
    // Positions start at 0, so after five days walked over, position 5 is the sixth row, the first
    // one not used. A walk emptied by a new opening has visited 0 and leads to the first row.
    const int visited = static_cast<int>(restriction.walk.visited);
    if (visited < count)
        QryGnCalen->moveTo(visited);
    else
        QryGnCalen->last();
}

}  // namespace DNmPvaca
