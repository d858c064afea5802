#pragma once

#include <QSqlDatabase>

#include "rtl/Variant.h"

namespace appserver {

// The server method "DiviPol": names of a place of the political division.
//
// `codes`: a variant array of one to four whole numbers, in this order:
// country, department, municipality, locality (a client sends a missing
// level as 0). `names` receives a variant array with lower bound 0 and one
// text per code, in the same order, which the client writes into its fields
// position by position:
//  - country: NOM_PAIS of GN_PAISE;
//  - department: NOM_MPIO of the GN_DIVIP row of that country and department
//    with municipality 0;
//  - municipality: NOM_MPIO of the row with that municipality and locality 0;
//  - locality: NOM_MPIO of the row of that locality; the empty text for the
//    locality 0, which means "no locality".
// A code that names nothing, including 0 at the first three levels, gives
// "NO EXISTE", as the library's local look-up does.
//
// `message` receives the empty text, or why nothing was looked up. Answers
// the Integer 0, or 1 when `codes` is no array of one to four numbers or a
// statement fails; `names` is then left as it was.
rtl::Variant diviPol(const QSqlDatabase& db, const rtl::Variant& codes, rtl::Variant& names,
                     rtl::Variant& message);

}  // namespace appserver
