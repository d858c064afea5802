#pragma once

#include <QString>
#include <QStringList>

#include "direct/Driver.h"

// Statement text as a direct query hands it to a Qt driver.
namespace direct {

// Resolves the conditional sections of a statement for one driver name:
//
//   {IF NAME} text {FI}                 kept when the driver name is NAME
//   {IF NAME} text {ELSE} other {FI}    one or the other
//
// NAME is compared with the driver name exactly (letter case counts);
// keywords IF, ELSE and FI may be written in any case and sections nest.
// Directives inside quoted text or comments, as the driver's engine reads
// them (db/SqlTokens.h), are text; any other braces
// (ODBC escapes such as "{fn NOW()}", "{d '2024-01-31'}") stay as written.
// Raises rtl::EDatabaseError naming the problem for an {ELSE} or {FI}
// without its {IF}, a second {ELSE}, an {IF} without a name or a section
// left open at the end of the text.
QString resolveSections(const QString& text, const QString& driverName);

// A resolved statement with its ":NAME" parameters replaced by the driver's
// placeholders, and the parameter name each placeholder takes, in binding
// order: for QuestionMark one "?" and one name per occurrence; for Numbered
// "$1", "$2", ... per distinct name (case ignored, first spelling kept), a
// repeated name reusing its number. Parameters are found as
// db::statementParamNames finds them with the driver's engine: outside
// quotes and comments, "::" being a cast. Comments are dropped from the text (a placeholder
// character inside one would be taken for a parameter by the Qt driver),
// except Oracle optimizer hints "/*+ ... */".
struct PlaceholderText {
    QString text;
    QStringList names;
};
PlaceholderText withPlaceholders(const QString& resolvedText, const DriverInfo& driver);

// A table or column name that a statement is built with, where no parameter
// can stand: returned as given when it is a plain identifier (an ASCII letter
// or "_", then letters, digits or "_", at most 128 characters, optionally one
// "schema." in front), so a name from outside can never change what the
// statement does. Raises rtl::EDatabaseError naming it otherwise.
QString checkedIdentifier(const QString& name);

}  // namespace direct
