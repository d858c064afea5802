#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

#include "db/SqlTokens.h"

// A client's statement with the plain numbers it compares against turned
// into parameters, so texts that differ only in such numbers (the same
// statement written for one employee after another) share one prepared
// statement.
//
// Only a number that is the whole right-hand operand token of a comparison
// (=, ==, <>, !=, <, >, <=, >=) is taken: there a bound value means exactly
// what the literal meant, on either engine. Elsewhere a number can be syntax
// ("ORDER BY 1" names a column) and stays in the text. Quoted texts,
// quoted identifiers and comments, as the engine reads them
// (db/SqlTokens.h), are left as written.
// A number is taken when it is digits, optionally a point and more digits,
// with no exponent, sign or hexadecimal prefix, and fits a 64-bit integer
// when it has no point.
namespace appserver {

struct ComparedNumbers {
    // The statement with each taken number replaced by ":_1", ":_2", ...
    QString text;
    // The value of ":_1", ":_2", ... in that order (qlonglong or double).
    QVariantList values;

    // The value of a parameter name (without the colon) that stands for a
    // taken number, or nothing for any other name.
    std::optional<QVariant> valueOf(QStringView name) const;
};

// The text is returned unchanged, with no values, when it already uses a
// parameter whose name starts with "_", so a taken number can never share
// a name with one of the client's parameters.
ComparedNumbers parameteriseComparedNumbers(const QString& statement, db::SqlEngine engine);

}  // namespace appserver
