#include "appserver/MNmPvaca/Tables.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace appserver {
namespace {

using K = ColumnKind;

// Columns made of parts shared by several tables.
template <std::size_t... N>
constexpr std::array<ColumnDef, (N + ...)> joined(const ColumnDef (&... parts)[N])
{
    std::array<ColumnDef, (N + ...)> all{};
    std::size_t next = 0;
    ((std::copy(std::begin(parts), std::end(parts), all.begin() + next), next += N), ...);
    return all;
}

// The suite's audit columns: user code, client time of the change, row state
// ("A"). Tables written by the suite's own processes require them.
constexpr ColumnDef kAudit[] = {
    {u"ACT_USUA", K::Text, 8},
    {u"ACT_HORA", K::DateTime},
    {u"ACT_ESTA", K::FixedText, 1},
};
constexpr ColumnDef kRequiredAudit[] = {
    {u"ACT_USUA", K::Text, 8, true},
    {u"ACT_HORA", K::DateTime, 0, true},
    {u"ACT_ESTA", K::FixedText, 1, true},
};

template <std::size_t N>
constexpr std::array<ColumnDef, N + 3> audited(const ColumnDef (&columns)[N])
{
    return joined(columns, kAudit);
}

// The organisation fields of a contract, also stored with each scheduled vacation.
constexpr ColumnDef kOrganisation[] = {
    {u"COD_CCOS", K::SmallInt}, {u"COD_CARG", K::FixedText, 6}, {u"COD_TNOM", K::SmallInt},
    {u"COD_GPRO", K::SmallInt}, {u"COD_CENP", K::SmallInt},     {u"FEC_RESO", K::DateTime},
    {u"COD_ARBO", K::SmallInt}, {u"IDE_ARBO", K::FixedText, 2}, {u"COD_NIV1", K::Integer},
    {u"COD_NIV2", K::Integer},  {u"COD_NIV3", K::Integer},      {u"COD_NIV4", K::Integer},
    {u"COD_NIV5", K::Integer},  {u"COD_NIV6", K::Integer},      {u"COD_NIV7", K::Integer},
    {u"RMT_NIVE", K::Integer},
};

// The columns that open every row of the error and flag logs.
constexpr ColumnDef kLogRowKey[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},  {u"RMT_LOGP", K::Integer, 0, true},
    {u"COD_USUA", K::FixedText, 8, true}, {u"COD_PROG", K::FixedText, 8, true},
    {u"FEC_PROC", K::DateTime, 0, true},
};

constexpr QStringView kEmpresa[] = {u"COD_EMPR"};
constexpr QStringView kEmpleado[] = {u"COD_EMPR", u"COD_EMPL"};
constexpr QStringView kContrato[] = {u"COD_EMPR", u"COD_EMPL", u"NRO_CONT"};
constexpr QStringView kPeriodo[] = {u"COD_EMPR", u"COD_EMPL", u"SEC_EMPL"};
constexpr QStringView kPais[] = {u"COD_PAIS"};
constexpr QStringView kPaisEmpresa[] = {u"PAI_EMPR"};
constexpr QStringView kGrupo[] = {u"COD_EMPR", u"COD_GPRO"};
constexpr QStringView kLogKey[] = {u"COD_EMPR", u"RMT_LOGP", u"COD_USUA", u"COD_PROG"};

constexpr ForeignKeyDef kToEmpresa[] = {{kEmpresa, u"GN_EMPRE"}};

// --- schema version ---------------------------------------------------------

constexpr ColumnDef kGnEsque[] = {
    {u"COD_ESQU", K::FixedText, 8, true},
    {u"NUM_VERS", K::Integer, 0, true},
};
constexpr QStringView kGnEsquKey[] = {u"COD_ESQU"};

// --- political division -----------------------------------------------------

constexpr ColumnDef kGnPaiseOwn[] = {
    {u"COD_PAIS", K::SmallInt, 0, true}, {u"NOM_PAIS", K::Text, 40, true},
    {u"ABR_PAIS", K::Text, 8},           {u"IND_PAIS", K::Integer},
    {u"COD_MONE", K::SmallInt},
};
constexpr auto kGnPaise = audited(kGnPaiseOwn);

constexpr ColumnDef kGnDivipOwn[] = {
    {u"COD_PAIS", K::SmallInt, 0, true}, {u"COD_DPTO", K::SmallInt, 0, true},
    {u"COD_MPIO", K::SmallInt, 0, true}, {u"COD_LOCA", K::SmallInt, 0, true},
    {u"NOM_MPIO", K::Text, 30, true},
};
constexpr auto kGnDivip = audited(kGnDivipOwn);
constexpr QStringView kGnDivipKey[] = {u"COD_PAIS", u"COD_DPTO", u"COD_MPIO", u"COD_LOCA"};
constexpr ForeignKeyDef kGnDivipRefs[] = {{kPais, u"GN_PAISE"}};

// --- company, program master ------------------------------------------------

constexpr ColumnDef kGnEmpreOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},   {u"INI_EMPR", K::FixedText, 10, true},
    {u"NOM_EMPR", K::FixedText, 80, true}, {u"BMP_REPO", K::Blob},
    {u"NIT_EMPR", K::Float, 0, true},      {u"PAI_EMPR", K::SmallInt},
};
constexpr auto kGnEmpre = audited(kGnEmpreOwn);
constexpr ForeignKeyDef kGnEmpreRefs[] = {{kPaisEmpresa, u"GN_PAISE", kPais}};

constexpr ColumnDef kGnProgrOwn[] = {
    {u"COD_PROG", K::FixedText, 8, true},
    {u"NOM_PROG", K::Text, 80},
};
constexpr auto kGnProgr = audited(kGnProgrOwn);
constexpr QStringView kGnProgrKey[] = {u"COD_PROG"};

// --- employees, groups, calendars, contract parameters ----------------------

constexpr ColumnDef kBiEmpleOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true}, {u"COD_EMPL", K::Float, 0, true},
    {u"NOM_EMPL", K::Text, 40},          {u"APE_EMPL", K::Text, 40},
    {u"COD_INTE", K::Text, 20},
};
constexpr auto kBiEmple = audited(kBiEmpleOwn);

constexpr ColumnDef kNmGprotOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},
    {u"COD_GPRO", K::SmallInt, 0, true},
    {u"NOM_GPRO", K::Text, 40},
    {u"CAL_VACA", K::Integer},
};
constexpr auto kNmGprot = audited(kNmGprotOwn);

// TIP_DIAS: "H" working day, "F" national holiday, "D" weekly rest day;
// IND_LABO: "S" when the day is worked, "N" otherwise. A day counts as a
// vacation day exactly when it is "H" and "S".
constexpr ColumnDef kGnCalenOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},  {u"COD_TIPC", K::Integer, 0, true},
    {u"FEC_CALE", K::DateTime, 0, true},  {u"TIP_DIAS", K::FixedText, 1, true},
    {u"IND_LABO", K::FixedText, 1, true},
};
constexpr auto kGnCalen = audited(kGnCalenOwn);
constexpr QStringView kGnCalenKey[] = {u"COD_EMPR", u"COD_TIPC", u"FEC_CALE"};
// A day count with a fraction would let one day appear twice under the key.
constexpr QStringView kGnCalenChecks[] = {u"FEC_CALE = CAST(FEC_CALE AS INTEGER)"};

constexpr ColumnDef kNmParcoOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},
    {u"COD_VACT", K::SmallInt},
};
constexpr auto kNmParco = audited(kNmParcoOwn);

// --- contracts, accrued periods, deferrals ----------------------------------

constexpr ColumnDef kNmContrOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},
    {u"COD_EMPL", K::Float, 0, true},
    {u"NRO_CONT", K::FixedText, 12, true},
    {u"IND_ACTI", K::FixedText, 1, true},
    {u"SUE_BASI", K::Float},
    {u"TIP_CONT", K::FixedText, 1},
    {u"TIP_SALA", K::FixedText, 1},
    {u"FEC_INGR", K::DateTime},
};
constexpr auto kNmContr = joined(kNmContrOwn, kOrganisation, kAudit);
constexpr ForeignKeyDef kNmContrRefs[] = {{kEmpresa, u"GN_EMPRE"}, {kGrupo, u"NM_GPROT"}};

// One row per accrued period of the employee; SEC_EMPL counts per employee,
// across contracts, and NRO_CONT is the contract the period accrued under.
constexpr ColumnDef kNmVacacOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},
    {u"COD_EMPL", K::Float, 0, true},
    {u"NRO_CONT", K::FixedText, 12, true},
    {u"SEC_EMPL", K::SmallInt, 0, true},
    {u"PER_DISF", K::SmallInt, 0, true},
    {u"FEC_CAU1", K::DateTime, 0, true},
    {u"FEC_CAU2", K::DateTime, 0, true},
    {u"DIA_ACUM", K::Float, 0, true},
    {u"DIA_TOMT", K::Float, 0, true},
    {u"DIA_TOMD", K::Float},
    {u"FEC_DIS1", K::DateTime},
    {u"FEC_DIS2", K::DateTime},
};
constexpr auto kNmVacac = audited(kNmVacacOwn);
constexpr ForeignKeyDef kNmVacacRefs[] = {{kContrato, u"NM_CONTR"}};

// Deferrals of an accrued period. TIP_INTE is the interruption type ("A"
// deferred, "I" interrupted; null when it was never given), TIP_DIAS the kind
// of days deferred ("H" working days, "C" calendar days).
constexpr ColumnDef kNmAplvaOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},   {u"COD_EMPL", K::Float, 0, true},
    {u"NRO_CONT", K::FixedText, 12, true}, {u"SEC_EMPL", K::SmallInt, 0, true},
    {u"SEC_APLA", K::SmallInt, 0, true},   {u"DIA_APLA", K::Float, 0, true},
    {u"DIA_TOMA", K::Float, 0, true},      {u"TIP_INTE", K::FixedText, 1},
    {u"TIP_DIAS", K::FixedText, 1},
};
constexpr auto kNmAplva = audited(kNmAplvaOwn);
constexpr QStringView kNmAplvaKey[] = {u"COD_EMPR", u"COD_EMPL", u"SEC_EMPL", u"SEC_APLA"};
constexpr ForeignKeyDef kNmAplvaRefs[] = {{kPeriodo, u"NM_VACAC"}};

// --- scheduled vacations ------------------------------------------------------

// One row per scheduled period or deferral. The key (employee, SEC_EMPL,
// SEC_APLA) with SEC_APLA 0 for an accrued or projected period makes a second
// scheduling of the same period or deferral a key violation, which the engine
// decides also between concurrent clients. A trigger (see Schema) refuses a
// vacation whose days overlap another vacation of the same employee.
// FEC_DESD/FEC_HAST: the accrual period; FEC_INDI/FEC_FIDI: first and last day
// of the vacation; DIA_DISF: the days scheduled; ACT_USUA/ACT_HORA: who
// scheduled it and when (server clock).
constexpr ColumnDef kNmProvaOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},
    {u"COD_EMPL", K::Float, 0, true},
    {u"NRO_CONT", K::FixedText, 12, true},
    {u"SEC_EMPL", K::SmallInt, 0, true},
    {u"SEC_APLA", K::SmallInt, 0, true},
    {u"EST_VACA", K::FixedText, 1, true},
    {u"PER_DISF", K::SmallInt},
    {u"FEC_DESD", K::DateTime},
    {u"FEC_HAST", K::DateTime},
    {u"FEC_INDI", K::DateTime, 0, true},
    {u"FEC_FIDI", K::DateTime, 0, true},
    {u"DIA_DISF", K::Float, 0, true},
    {u"FEC_PAGO", K::DateTime},
    {u"COD_VACT", K::SmallInt},
    {u"TIP_DIAS", K::FixedText, 1},
};
constexpr auto kNmProva = joined(kNmProvaOwn, kOrganisation, kRequiredAudit);
constexpr QStringView kNmProvaKey[] = {u"COD_EMPR", u"COD_EMPL", u"SEC_EMPL", u"SEC_APLA"};
constexpr ForeignKeyDef kNmProvaRefs[] = {{kContrato, u"NM_CONTR"}};
constexpr QStringView kNmProvaChecks[] = {u"SEC_APLA >= 0", u"DIA_DISF > 0",
                                          u"FEC_FIDI >= FEC_INDI"};

// --- error log, process register, flags, row counters -----------------------

// RMT_ERRO is numbered by the database, so it alone identifies a row; the
// log's own key (company, log, user, program, row, thread) is unique with it.
// No foreign keys: a log may be written for a company that has no master row.
constexpr ColumnDef kGnDlogeOwn[] = {
    {u"RMT_ERRO", K::Serial, 0, true},
    {u"RMT_THRD", K::Integer, 0, true},
    {u"TXT_ERRO", K::Memo},
};
constexpr auto kGnDloge = joined(kRequiredAudit, kLogRowKey, kGnDlogeOwn);
constexpr QStringView kGnDlogeKey[] = {u"RMT_ERRO"};
constexpr QStringView kGnDlogeLogColumns[] = {u"COD_EMPR", u"RMT_LOGP", u"RMT_THRD"};
constexpr IndexDef kGnDlogeIndexes[] = {{u"GN_DLOGE_LOG", kGnDlogeLogColumns}};

constexpr ColumnDef kGnLogprOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},  {u"RMT_LOGP", K::Integer, 0, true},
    {u"COD_USUA", K::FixedText, 8, true}, {u"COD_PROG", K::FixedText, 8, true},
    {u"FEC_PROC", K::DateTime},           {u"FEC_INIC", K::DateTime},
    {u"FEC_FINA", K::DateTime},
};
constexpr auto kGnLogpr = audited(kGnLogprOwn);

constexpr ColumnDef kGnRgproOwn[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},
    {u"RMT_IPRO", K::Integer, 0, true},
    {u"COD_USUA", K::FixedText, 8, true},
    {u"COD_PROG", K::FixedText, 8, true},
    {u"COD_EMPL", K::Float},
    {u"NOM_EMPL", K::Text, 80},
    {u"NUM_RGPR", K::Integer},
    {u"DES_RGPR", K::Text, 100},
    {u"NRO_REGI", K::Integer},
};
constexpr auto kGnRgpro = audited(kGnRgproOwn);
constexpr QStringView kGnRgproKey[] = {u"COD_EMPR", u"RMT_IPRO", u"COD_USUA", u"COD_PROG"};

// Flag numbers come from the per-company counter, so they are unique per company.
constexpr ColumnDef kGnDlogfOwn[] = {
    {u"RMT_FLAG", K::Integer, 0, true},
    {u"TXT_FLAG", K::Memo},
};
constexpr auto kGnDlogf = joined(kRequiredAudit, kLogRowKey, kGnDlogfOwn);
constexpr QStringView kGnDlogfKey[] = {u"COD_EMPR", u"RMT_FLAG"};

// Exactly these three columns in this order: the counter is inserted with a
// positional VALUES list.
constexpr ColumnDef kGnCormt[] = {
    {u"COD_EMPR", K::SmallInt, 0, true},
    {u"NOM_TABL", K::Text, 30, true},
    {u"RMT_MAXI", K::Integer},
};
constexpr QStringView kGnCormtKey[] = {u"COD_EMPR", u"NOM_TABL"};

constexpr TableDef kTables[] = {
    {kVersionTable, kGnEsque, kGnEsquKey},
    {u"GN_PAISE", kGnPaise, kPais},
    {u"GN_DIVIP", kGnDivip, kGnDivipKey, kGnDivipRefs},
    {u"GN_EMPRE", kGnEmpre, kEmpresa, kGnEmpreRefs},
    {u"GN_PROGR", kGnProgr, kGnProgrKey},
    {u"BI_EMPLE", kBiEmple, kEmpleado, kToEmpresa},
    {u"NM_GPROT", kNmGprot, kGrupo, kToEmpresa},
    {u"GN_CALEN", kGnCalen, kGnCalenKey, kToEmpresa, kGnCalenChecks},
    {u"NM_PARCO", kNmParco, kEmpresa, kToEmpresa},
    {u"NM_CONTR", kNmContr, kContrato, kNmContrRefs},
    {u"NM_VACAC", kNmVacac, kPeriodo, kNmVacacRefs},
    {u"NM_APLVA", kNmAplva, kNmAplvaKey, kNmAplvaRefs},
    {kScheduledVacations, kNmProva, kNmProvaKey, kNmProvaRefs, kNmProvaChecks},
    {u"GN_DLOGE", kGnDloge, kGnDlogeKey, {}, {}, kGnDlogeIndexes},
    {u"GN_LOGPR", kGnLogpr, kLogKey},
    {u"GN_RGPRO", kGnRgpro, kGnRgproKey},
    {u"GN_DLOGF", kGnDlogf, kGnDlogfKey},
    {u"GN_CORMT", kGnCormt, kGnCormtKey},
};

}  // namespace

std::span<const TableDef> tables()
{
    return kTables;
}

const TableDef* findTable(QStringView name)
{
    for (const TableDef& table : kTables) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return &table;
    }
    return nullptr;
}

const ColumnDef* findColumn(const TableDef& table, QStringView name)
{
    for (const ColumnDef& column : table.columns) {
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    }
    return nullptr;
}

db::FieldType fieldTypeOf(ColumnKind kind)
{
    switch (kind) {
        case ColumnKind::SmallInt:
            return db::FieldType::SmallInt;
        case ColumnKind::Integer:
        case ColumnKind::Serial:
            return db::FieldType::Integer;
        case ColumnKind::Float:
            return db::FieldType::Float;
        case ColumnKind::DateTime:
            return db::FieldType::DateTime;
        case ColumnKind::FixedText:
            return db::FieldType::FixedChar;
        case ColumnKind::Text:
            return db::FieldType::String;
        case ColumnKind::Memo:
            return db::FieldType::Memo;
        case ColumnKind::Blob:
            return db::FieldType::Blob;
    }
    return db::FieldType::Unknown;
}

}  // namespace appserver
