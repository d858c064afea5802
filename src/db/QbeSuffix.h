#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "db/Qbe.h"

// The text a query by example adds to a dataset's statement, and the check
// an application server makes of a client's statement that carries one.
//
// A query by example never sends user text as SQL. Its conditions become a
// suffix appended to the dataset's base statement, made only of column names
// taken from the dataset's own field list, fixed operator text and parameter
// placeholders, the user's values travelling as bound parameters:
//
//   AND (COD_EMPL = :QBE1)
//   AND (FEC_INGR BETWEEN :QBE2 AND :QBE3)
//   AND (NRO_CONT LIKE :QBE4 ESCAPE '!')
//
// Grammar of a suffix (keywords in any letter case, tokens separated by any
// blanks, tabs and line breaks, or none where the next token cannot run on):
//
//   suffix     := { "AND" "(" term ")" }
//   term       := column comparison param
//               | column "BETWEEN" param "AND" param
//               | column "LIKE" param "ESCAPE" "'!'"
//   comparison := "=" | "<>" | "<" | "<=" | ">" | ">="
//   column     := a name of the allowed column list (letter case ignored)
//   param      := ":QBE" n, numbered 1, 2, 3, ... in order of appearance
//
// Nothing else is a suffix: no literal but the escape character, no other
// keyword, no nested parentheses, no comment, no statement separator. The
// base statement must end inside its WHERE clause, whose conditions the
// suffix ANDs onto.
//
// Lives with the datasets so that the component that builds a suffix and
// the application server that checks one share it.
namespace db {

// One condition of a suffix: the column and the operator, as built or as
// read back. The parameters it takes are numbered by its place in the
// suffix: two for Between (low and high, both included), otherwise one.
// BeginsWith and Contains are both written as LIKE over a pattern made by
// qbeLikePattern(); since the text does not say which pattern is bound, a
// LIKE term reads back as Contains.
struct QbeTerm {
    QString column;
    QbeOperator op = QbeOperator::Equal;

    friend bool operator==(const QbeTerm&, const QbeTerm&) = default;
};

// Parameters of a suffix are named kQbeParamPrefix followed by their number.
inline constexpr QStringView kQbeParamPrefix = u"QBE";
// The escape character of LIKE patterns, named by the ESCAPE clause.
inline constexpr char16_t kQbeLikeEscape = u'!';

// The parameter name of number `n` (from 1): "QBE1", "QBE2", ...
QString qbeParamName(int n);

// How many parameters a term takes: 2 for Between, otherwise 1.
int qbeParamCount(QbeOperator op);

// The parameter names a list of terms takes, in order: QBE1 ... QBEn.
QStringList qbeParamNames(const QList<QbeTerm>& terms);

// The suffix of `terms`, one line per term, each line ended by CR LF (so the
// base statement's lines and the suffix's read as one list of lines). No
// terms give an empty text. Columns are written upper-cased. Raises
// rtl::EDatabaseError when a column is not a plain name (a letter or "_",
// then letters, digits and "_").
QString buildQbeSuffix(const QList<QbeTerm>& terms);

// A LIKE pattern matching texts that begin with (`op` BeginsWith), or
// contain (`op` Contains), `value`: the special characters "%", "_" and the
// escape character are escaped, then "%" is added at the end (begins with)
// or at both ends (contains).
QString qbeLikePattern(const QString& value, QbeOperator op);

// Reads a suffix back into its terms, accepting it only when it follows the
// grammar above over `columns`. Raises rtl::EDatabaseError "Condición de
// consulta no válida: ..." saying what was refused.
QList<QbeTerm> parseQbeSuffix(const QString& suffix, const QStringList& columns);

// The check of a client's statement: `commandText` must be `baseText`
// exactly, followed by a valid suffix over `columns`. Answers the suffix's
// terms (none when the statement is the base itself); raises as
// parseQbeSuffix, or when the statement does not begin with the base.
QList<QbeTerm> checkQbeCommandText(const QString& commandText, const QString& baseText,
                                   const QStringList& columns);

}  // namespace db
