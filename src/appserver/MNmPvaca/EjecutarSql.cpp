/*
 * Runs a client's statement only when its text matches a catalogue entry, and gives back the
 * number of rows affected. The client's text serves for the search alone: the parameter names, the
 * types and the text that runs come from the entry. The values are converted one by one into a
 * hash by name, which runBound reads while binding. All checks and conversions finish before
 * execution, so a refused request has touched no table.
 */
#include "appserver/MNmPvaca/EjecutarSql.h"

#include <QHash>

#include <array>

#include "appserver/MNmPvaca/BoundStatement.h"
#include "appserver/MNmPvaca/RemoteAnswer.h"
#include "appserver/MNmPvaca/Sql.h"
#include "db/FieldType.h"
#include "db/StatementParams.h"
#include "direct/SqlValue.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

// The types run parallel to the parameter names in order of first appearance, so an entry can have
// at most four distinct parameters.
struct CatalogueStatement {
    QStringView text;
    std::array<db::FieldType, 4> types;  // company, log or session, user, program
};

constexpr std::array<db::FieldType, 4> kKeyTypes = {db::FieldType::SmallInt, db::FieldType::Integer,
                                                    db::FieldType::String, db::FieldType::String};

// Spacing inside a text matters where a blank is present or absent: the last entry has "UPPER
// (COD_USUA)" and the others "UPPER(RTRIM(", and a client must send each in that form to match.
constexpr CatalogueStatement kCatalogue[] = {
    {u" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)   "
     u" "
     u"AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
     u"(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ",
     kKeyTypes},
    {u" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)   "
     u" "
     u"AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
     u"(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ",
     kKeyTypes},
    {u" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = "
     u":PIN_RMT_IPRO) AND        (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER "
     u"(COD_PROG) = UPPER (:PST_COD_PROG)) ",
     kKeyTypes},
};

// Returns a pointer into the static catalogue, which stays valid, or null when no entry matches.
const CatalogueStatement* findStatement(const QString& text)
{
    const QString wanted = text.simplified();
    for (const CatalogueStatement& statement : kCatalogue) {
        if (statement.text.toString().simplified().compare(wanted, Qt::CaseInsensitive) == 0)
            return &statement;
    }
    return nullptr;
}

// Keeps an error message short: a longer text is cut to 80 characters plus the three dots.
QString shortened(const QString& text)
{
    constexpr qsizetype kShown = 80;
    const QString line = text.simplified();
    return line.size() <= kShown ? line : line.left(kShown) + QStringLiteral("...");
}

int run(const QSqlDatabase& db, const rtl::Variant& request)
{
    // The count is tested before the first element is read, so an empty array is refused without
    // an access out of bounds.
    if (!request.isArray() || request.elementCount() < 1 ||
        !request.at(request.lowBound()).isText()) {
        throw rtl::EDatabaseError(QStringLiteral(
            "EjecutarSQL recibe un arreglo con el texto de la sentencia y sus valores."));
    }
    const int low = request.lowBound();
    const QString text = request.at(low).toString();
    const CatalogueStatement* statement = findStatement(text);
    if (!statement) {
        throw rtl::EDatabaseError(
            QStringLiteral("EjecutarSQL sólo ejecuta las sentencias de su catálogo; no ejecuta: %1")
                .arg(shortened(text)));
    }
    const QStringList names = db::statementParamNames(statement->text, dialectOf(db));
    // The first element is the statement text, so an array of five carries four values.
    const int given = request.elementCount() - 1;
    if (given != names.size()) {
        throw rtl::EDatabaseError(
            QStringLiteral("EjecutarSQL: la sentencia espera %1 valores y recibió %2.")
                .arg(names.size())
                .arg(given));
    }
    QHash<QString, QVariant> values;
    for (int i = 0; i < names.size(); ++i) {
        // The conversion error is raised again with the parameter's name, so the client can tell
        // which value was refused.
        try {
            values.insert(names[i], direct::toSqlValue(request.at(low + 1 + i), statement->types[i],
                                                       direct::DateStorage::DayCount));
        } catch (const rtl::Exception& error) {
            throw rtl::EDatabaseError(QStringLiteral("EjecutarSQL: el valor de %1 no es válido: %2")
                                          .arg(names[i], error.message()));
        }
    }
    QSqlQuery query = runBound(db, statement->text.toString(), valuesByName(values));
    // A deletion that matches no row gives 0 here and still counts as having run.
    return query.numRowsAffected();
}

}  // namespace

rtl::Variant ejecutarSql(const QSqlDatabase& db, const rtl::Variant& request, rtl::Variant& data,
                         rtl::Variant& message)
{
    // The assignment happens after run() returns, so data keeps its old value when run() raises.
    return answerOf(message, [&] { data = rtl::Variant(run(db, request)); });
}

}  // namespace appserver
