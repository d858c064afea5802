/*
 * Holds a fixed table of named SQL queries with the types of their parameters, and answers
 * look-ups in it. A statement is an array of lines, which kProviders ties to a name and a
 * parameter list; some lists serve several statements. findProvider picks an entry by name and
 * statementText joins its lines into the text to run. The table and its texts are constants of
 * static lifetime, so the spans, views and pointers handed out stay valid for the whole run.
 */
#include "appserver/MNmPvaca/ProviderCatalogue.h"

namespace appserver {
namespace {

using db::FieldType;

// The names are those of the markers in the statements, without the colon. Several statements
// share this list, so renaming a marker in one of them means renaming it in all or giving that one
// its own list.
constexpr ProviderParam kCompanyEmployee[] = {
    {u"PCODEMPR", FieldType::SmallInt},
    {u"PCODEMPL", FieldType::Float},
};
constexpr ProviderParam kCompany[] = {{u"PCODEMPR", FieldType::SmallInt}};

// --- statements the client holds too ----------------------------------------

constexpr QStringView kNmPvaca[] = {
    u"SELECT ",
    u"  COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, TIP_CONT, TIP_SALA,",
    u"  FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO,",
    u"  COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4,",
    u"  COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE",
    u"FROM ",
    u"  NM_CONTR",
    u"WHERE ",
    u"  IND_ACTI = 'A'",
};

// The active contracts are chosen by a query by example over their columns.
constexpr QStringView kNmPvacaColumns[] = {
    u"COD_EMPR", u"COD_EMPL", u"NRO_CONT", u"IND_ACTI", u"SUE_BASI", u"TIP_CONT",
    u"TIP_SALA", u"FEC_INGR", u"COD_CCOS", u"COD_CARG", u"COD_TNOM", u"COD_GPRO",
    u"COD_CENP", u"FEC_RESO", u"COD_ARBO", u"IDE_ARBO", u"COD_NIV1", u"COD_NIV2",
    u"COD_NIV3", u"COD_NIV4", u"COD_NIV5", u"COD_NIV6", u"COD_NIV7", u"RMT_NIVE",
};

constexpr QStringView kBiEmple[] = {
    u"SELECT ",
    u"  NOM_EMPL, APE_EMPL",
    u"FROM ",
    u"  BI_EMPLE",
    u"WHERE ",
    u"  COD_EMPR = :PCODEMPR AND",
    u"  COD_EMPL = :PCODEMPL",
};

// The condition filters before the grouping, so MAX looks only at rows with days left. If SEC_APLA
// 1 has DIA_APLA 5 and DIA_TOMA 2, and SEC_APLA 2 has 3 and 3, the answer is 1, not 2. A SEC_EMPL
// with no days left gives no row.
constexpr QStringView kNmAplva[] = {
    u"SELECT ",
    u"  SEC_EMPL, MAX(SEC_APLA)SEC_APLA",
    u"FROM ",
    u"  NM_APLVA",
    u"WHERE ",
    u"  COD_EMPR = :PCODEMPR AND",
    u"  COD_EMPL = :PCODEMPL AND",
    u"  (DIA_APLA - DIA_TOMA) > 0 ",
    u"GROUP BY SEC_EMPL",
};

// Takes one SEC_EMPL and SEC_APLA, the two columns kNmAplva returns, and adds the period's data
// from NM_VACAC. Two literals with no comma between them form a single element, and so a single
// line of the statement.
constexpr QStringView kVacApla[] = {
    u"SELECT ",
    u"  A.SEC_EMPL, B.PER_DISF, A.DIA_APLA, A.DIA_TOMA, A.SEC_APLA, "
    u"(A.DIA_APLA-A.DIA_TOMA)DIA_PEND,",
    u"  B.FEC_CAU1, B.FEC_CAU2, A.TIP_INTE, A.TIP_DIAS ",
    u"FROM ",
    u"  NM_APLVA A, NM_VACAC B",
    u"WHERE ",
    u"  A.COD_EMPR = B.COD_EMPR AND",
    u"  A.COD_EMPL = B.COD_EMPL AND",
    u"  A.NRO_CONT = B.NRO_CONT AND",
    u"  A.SEC_EMPL = B.SEC_EMPL AND",
    u"  A.COD_EMPR = :PCODEMPR AND",
    u"  A.COD_EMPL = :PCODEMPL AND",
    u"  A.SEC_EMPL = :PSECEMPL AND",
    u"  A.SEC_APLA = :PSECAPLA",
};
constexpr ProviderParam kVacAplaParams[] = {
    {u"PCODEMPR", FieldType::SmallInt},
    {u"PCODEMPL", FieldType::Float},
    {u"PSECEMPL", FieldType::SmallInt},
    {u"PSECAPLA", FieldType::SmallInt},
};

// Unlike kNmAplva, zero passes here: a row with DIA_ACUM 15 and DIA_TOMT 15 is returned with
// DIA_PEND 0. Only a negative or null difference drops a row.
constexpr QStringView kNmVacac[] = {
    u"SELECT ",
    u"  COD_EMPL, NRO_CONT, SEC_EMPL, PER_DISF, FEC_CAU1, FEC_CAU2,",
    u"  (DIA_ACUM - DIA_TOMT) DIA_PEND, DIA_TOMD, FEC_DIS1, FEC_DIS2",
    u"FROM ",
    u"  NM_VACAC",
    u"WHERE ",
    u"  COD_EMPR = :PCODEMPR AND",
    u"  COD_EMPL = :PCODEMPL AND",
    u"  (DIA_ACUM - DIA_TOMT) >= 0",
};

// Newest first, with no limit on the rows: a reader who wants just the latest FEC_CAU2 takes the
// first row.
constexpr QStringView kFecCau2[] = {
    u"SELECT ",
    u"  FEC_CAU2, PER_DISF",
    u"FROM ",
    u"  NM_VACAC",
    u"WHERE ",
    u"  COD_EMPR = :PCODEMPR AND",
    u"  COD_EMPL = :PCODEMPL",
    u"ORDER BY FEC_CAU2 DESC",
};

// An aggregate without GROUP BY returns exactly one row. For an employee with no rows in NM_VACAC
// its value is null, so a reader must test for null rather than for an empty result.
constexpr QStringView kMaxSec[] = {
    u"SELECT ",
    u"  MAX(SEC_EMPL)SEC_EMPL ",
    u"FROM ",
    u"  NM_VACAC",
    u"WHERE ",
    u"  COD_EMPR = :PCODEMPR AND",
    u"  COD_EMPL = :PCODEMPL",
};

// --- the server's own statements ----------------------------------------------

constexpr QStringView kGnEmpre[] = {
    u"SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR",
    u"FROM GN_EMPRE",
    u"WHERE COD_EMPR = :PSM_COD_EMPR",
};
// The company marker has another name here than in kCompany, so that list cannot serve this
// statement.
constexpr ProviderParam kGnEmpreParams[] = {{u"PSM_COD_EMPR", FieldType::SmallInt}};

// Returns every contract of the employee, active ones first: with contract 1 inactive and contract
// 2 active, 2 comes before 1. The left join keeps a contract whose employee has no BI_EMPLE row,
// with null names.
constexpr QStringView kEmpleado[] = {
    u"SELECT C.COD_EMPL, E.NOM_EMPL, E.APE_EMPL, C.NRO_CONT, C.COD_GPRO, E.COD_INTE",
    u"FROM NM_CONTR C",
    u"LEFT JOIN BI_EMPLE E ON E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL",
    u"WHERE C.COD_EMPR = :CODEMPR AND C.COD_EMPL = :COD_EMPL",
    u"ORDER BY CASE WHEN C.IND_ACTI = 'A' THEN 0 ELSE 1 END, C.NRO_CONT",
};
constexpr ProviderParam kEmpleadoParams[] = {
    {u"CODEMPR", FieldType::SmallInt},
    {u"COD_EMPL", FieldType::Float},
};

// Only the value passed in loses its trailing blanks; the column is compared as it is stored.
constexpr QStringView kNmContr[] = {
    u"SELECT COD_CCOS, COD_TNOM, COD_GPRO, COD_CENP, COD_ARBO, COD_CARG, FEC_RESO, IDE_ARBO,",
    u"  COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE",
    u"FROM NM_CONTR",
    u"WHERE COD_EMPR = :PCODEMPR AND COD_EMPL = :PCODEMPL AND NRO_CONT = RTRIM(:PNROCONT)",
};
constexpr ProviderParam kNmContrParams[] = {
    {u"PCODEMPR", FieldType::SmallInt},
    {u"PCODEMPL", FieldType::Float},
    {u"PNROCONT", FieldType::String},
};

constexpr QStringView kNmGprot[] = {
    u"SELECT COD_EMPR, COD_GPRO, NOM_GPRO, CAL_VACA",
    u"FROM NM_GPROT",
    u"WHERE COD_EMPR = :PCODEMPR",
    u"ORDER BY COD_GPRO",
};

// Covers all calendar types and years of the company; the order keeps the days of one type
// together and ascending.
constexpr QStringView kGnCalen[] = {
    u"SELECT COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO",
    u"FROM GN_CALEN",
    u"WHERE COD_EMPR = :PCODEMPR",
    u"ORDER BY COD_TIPC, FEC_CALE",
};

constexpr QStringView kNmParco[] = {
    u"SELECT COD_EMPR, COD_VACT",
    u"FROM NM_PARCO",
    u"WHERE COD_EMPR = :PCODEMPR",
};

// A null program or user switches its filter off, since the IS NULL side of the OR is then true.
// The CAST gives the marker a type, which PostgreSQL cannot infer from IS NULL alone. Otherwise
// case and trailing blanks are ignored, so "abc " matches "ABC".
constexpr QStringView kGnRgpro[] = {
    u"SELECT COD_EMPR, RMT_IPRO, COD_USUA, COD_PROG, COD_EMPL, NOM_EMPL, NUM_RGPR, DES_RGPR,",
    u"  NRO_REGI",
    u"FROM GN_RGPRO",
    u"WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_IPRO = :PIN_RMT_IPRO",
    u"  AND (CAST(:PST_COD_PROG AS VARCHAR) IS NULL OR UPPER(RTRIM(COD_PROG)) = "
    u"UPPER(RTRIM(:PST_COD_PROG)))",
    u"  AND (CAST(:PST_COD_USUA AS VARCHAR) IS NULL OR UPPER(RTRIM(COD_USUA)) = "
    u"UPPER(RTRIM(:PST_COD_USUA)))",
    u"ORDER BY ACT_HORA DESC, COD_USUA, COD_PROG",
};
// The entries with true are the ones whose markers the statement tests for null.
constexpr ProviderParam kGnRgproParams[] = {
    {u"PSM_COD_EMPR", FieldType::SmallInt},
    {u"PIN_RMT_IPRO", FieldType::Integer},
    {u"PST_COD_PROG", FieldType::String, true},
    {u"PST_COD_USUA", FieldType::String, true},
};

// The rows are sorted by RMT_THRD although it is not among the selected columns, so a reader sees
// the order but not the value behind it.
constexpr QStringView kGnDloge[] = {
    u"SELECT COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, TXT_ERRO",
    u"FROM GN_DLOGE",
    u"WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP",
    u"  AND (CAST(:PST_COD_PROG AS VARCHAR) IS NULL OR UPPER(RTRIM(COD_PROG)) = "
    u"UPPER(RTRIM(:PST_COD_PROG)))",
    u"ORDER BY RMT_THRD, RMT_ERRO",
};
constexpr ProviderParam kGnDlogeParams[] = {
    {u"PSM_COD_EMPR", FieldType::SmallInt},
    {u"PIN_RMT_LOGP", FieldType::Integer},
    {u"PST_COD_PROG", FieldType::String, true},
};

// The vacation calendar of a company over a range of days: one row per
// active contract (its group and the group's vacation calendar, its cost
// centre, the employee's names) with each vacation of the employee, under
// any of his contracts, that overlaps the range, or one row with null days
// when none does. Rows come by group, cost
// centre and employee, groups and cost centres without a code last on both
// engines, each employee's vacations by first day.
constexpr QStringView kCalVaca[] = {
    u"SELECT C.COD_GPRO, G.NOM_GPRO, G.CAL_VACA, C.COD_CCOS, C.COD_EMPL, E.NOM_EMPL,",
    u"  E.APE_EMPL, V.FEC_INDI, V.FEC_FIDI",
    u"FROM NM_CONTR C",
    u"LEFT JOIN NM_GPROT G ON G.COD_EMPR = C.COD_EMPR AND G.COD_GPRO = C.COD_GPRO",
    u"LEFT JOIN BI_EMPLE E ON E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL",
    u"LEFT JOIN NM_PROVA V ON V.COD_EMPR = C.COD_EMPR AND V.COD_EMPL = C.COD_EMPL",
    u"  AND V.FEC_INDI <= :PDT_FEC_HAST AND V.FEC_FIDI >= :PDT_FEC_DESD",
    u"WHERE C.COD_EMPR = :PSM_COD_EMPR AND C.IND_ACTI = 'A'",
    u"ORDER BY CASE WHEN C.COD_GPRO IS NULL THEN 1 ELSE 0 END, C.COD_GPRO,",
    u"  CASE WHEN C.COD_CCOS IS NULL THEN 1 ELSE 0 END, C.COD_CCOS, C.COD_EMPL, C.NRO_CONT,",
    u"  V.FEC_INDI",
};

// The days of the company's calendars within a range that are no vacation
// day (anything but TIP_DIAS "H" with IND_LABO "S"), by calendar and day.
constexpr QStringView kCalDesc[] = {
    u"SELECT COD_TIPC, FEC_CALE",
    u"FROM GN_CALEN",
    u"WHERE COD_EMPR = :PSM_COD_EMPR AND FEC_CALE >= :PDT_FEC_DESD AND FEC_CALE <= :PDT_FEC_HAST",
    u"  AND NOT (TIP_DIAS = 'H' AND IND_LABO = 'S')",
    u"ORDER BY COD_TIPC, FEC_CALE",
};

// Both ends belong to the range. For 10 to 20 March, kCalVaca includes a vacation from 5 to 10
// March, because 5 <= 20 and 10 >= 10, and kCalDesc can list the 10th and the 20th themselves.
constexpr ProviderParam kCompanyRange[] = {
    {u"PSM_COD_EMPR", FieldType::SmallInt},
    {u"PDT_FEC_DESD", FieldType::DateTime},
    {u"PDT_FEC_HAST", FieldType::DateTime},
};

// Names must differ by more than case, because the look-up returns the first match. The
// kClientStatementProvider entry has no lines and no parameters, so statementText gives an empty
// string for it. Only DtsPNmPvaca carries a column list, for its query by example.
constexpr ProviderDef kProviders[] = {
    {u"DtsPNmPvaca", kNmPvaca, {}, kNmPvacaColumns},
    {u"DtsPBiEmple", kBiEmple, kCompanyEmployee},
    {u"DtsPNmAplva", kNmAplva, kCompanyEmployee},
    {u"DtsPVacApla", kVacApla, kVacAplaParams},
    {u"DtsPNmVacac", kNmVacac, kCompanyEmployee},
    {u"DtsPFecCau2", kFecCau2, kCompanyEmployee},
    {u"DtsPMaxSec", kMaxSec, kCompanyEmployee},
    {kClientStatementProvider, {}, {}},
    {u"DtsGnEmpre", kGnEmpre, kGnEmpreParams},
    {u"DtsPEmpleado", kEmpleado, kEmpleadoParams},
    {u"DtsPNmContr", kNmContr, kNmContrParams},
    {u"DtsPNmGprot", kNmGprot, kCompany},
    {u"DtsPGnCalen", kGnCalen, kCompany},
    {u"DtsPNmParco", kNmParco, kCompany},
    {u"DtsPGnRgpro", kGnRgpro, kGnRgproParams},
    {u"DtsPGnDloge", kGnDloge, kGnDlogeParams},
    {u"DtsPCalVaca", kCalVaca, kCompanyRange},
    {u"DtsPCalDesc", kCalDesc, kCompanyRange},
};

}  // namespace

std::span<const ProviderDef> providers()
{
    return kProviders;
}

// The pointer refers to an entry of the constant table, so the caller must not free it; an unknown
// name gives null.
const ProviderDef* findProvider(QStringView name)
{
    for (const ProviderDef& provider : kProviders) {
        if (provider.name.compare(name, Qt::CaseInsensitive) == 0)
            return &provider;
    }
    return nullptr;
}

// Every line, the last included, ends in CR LF: the lines "SELECT " and "  A" become "SELECT \r\n
// A\r\n". The line end also separates words, as between "FROM NM_CONTR C" and "LEFT JOIN", where
// neither line has a blank at the joint.
QString statementText(const ProviderDef& provider)
{
    QString text;
    for (QStringView line : provider.lines) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

}  // namespace appserver
