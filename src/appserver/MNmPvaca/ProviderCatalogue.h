#pragma once

#include <QString>
#include <QStringView>

#include <span>

#include "db/FieldType.h"

// The providers of the application server: for each, its name, its
// statement and the parameters the client sends by name.
//
// The statements of the providers the client also holds a copy of are the
// client's command texts, line by line (joined with CR LF, one more CR LF at
// the end). The server's own statements:
//  - "DtsGnEmpre": the company's master row.
//  - "DtsPEmpleado": the employee with each of his contracts, active
//    contracts first and then by contract number, so the first row carries
//    the prototype group of the contract that is in force; names are null
//    for an employee without a row in BI_EMPLE.
//  - "DtsPNmContr": the organisation data of one contract.
//  - "DtsPNmGprot": the company's prototype groups by code.
//  - "DtsPGnCalen": the company's calendar days by calendar and ascending
//    FEC_CALE, one row per day.
//  - "DtsPNmParco": the company's contract parameters.
//  - "DtsPGnRgpro": the process-register rows of a company and session; an
//    unassigned program or user selects every program or user; the latest
//    changed row first.
//  - "DtsPGnDloge": the error-log rows of a company and log, in the order
//    they were written per thread; an unassigned program selects every
//    program.
//  - "DtsPCalVaca": the vacation calendar of a company over a range of days:
//    the active contracts with their group, cost centre, names and the
//    vacations that overlap the range.
//  - "DtsPCalDesc": the days of the company's calendars within a range that
//    are no vacation day.
// "DtsPTemporal" has no statement: it runs the client's own (see Providers).
namespace appserver {

struct ProviderParam {
    QStringView name;
    db::FieldType type;
    // An optional parameter may be absent or unassigned (bound as null);
    // a required one must come with a value.
    bool optional = false;
};

struct ProviderDef {
    QStringView name;
    std::span<const QStringView> lines;  // empty for the client-statement provider
    std::span<const ProviderParam> params;
    // The columns a query by example may put conditions on; empty when the
    // provider takes none (see Providers.h).
    std::span<const QStringView> qbeColumns = {};
};

inline constexpr QStringView kClientStatementProvider = u"DtsPTemporal";

std::span<const ProviderDef> providers();
// The provider of that name (letter case ignored), or nullptr.
const ProviderDef* findProvider(QStringView name);
// The statement as the provider runs it.
QString statementText(const ProviderDef& provider);

}  // namespace appserver
