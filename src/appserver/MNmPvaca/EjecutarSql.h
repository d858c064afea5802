#pragma once

#include <QSqlDatabase>

#include "rtl/Variant.h"

namespace appserver {

// The server method "EjecutarSQL", in its safe form: the client sends a
// statement's text and values, and the server runs the statement only when
// it is one of its own catalogue, the three clean-ups of a session's error
// log and process register (the deletions from GN_DLOGE, GN_LOGPR and
// GN_RGPRO by company, log or session, user and program). The text is
// matched after collapsing blanks and line breaks and ignoring letter case,
// and the catalogue's own text runs, with every value bound.
//
// `request`: a variant array, the statement text first and then one value
// per parameter in the order the parameters first appear in it (company,
// log or session number, user, program); each is converted to its
// parameter's type. `data` receives the number of rows deleted. `message`
// receives the empty text, or why nothing ran.
//
// Answers the Integer 0 when the statement ran and 1 otherwise: a text
// outside the catalogue, a wrong number of values, a value of the wrong type
// or a failing statement. Nothing is changed when the answer is 1.
rtl::Variant ejecutarSql(const QSqlDatabase& db, const rtl::Variant& request, rtl::Variant& data,
                         rtl::Variant& message);

}  // namespace appserver
