#pragma once

#include <QSqlDatabase>
#include <QString>

#include "direct/ConnectionSpec.h"

namespace session {

// A company code as typed on a command line: a whole number that fits the
// suite's company codes. Raises rtl::Exception naming the text.
int companyCode(const QString& text);

// Refuses (rtl::Exception) a company the database of `spec` does not hold.
// The module would start with no company selected instead, and the run
// would find nothing to do, which reads like success.
void requireCompany(const direct::ConnectionSpec& spec, int code);

// The same on an open connection to the database `description` names in
// messages.
void requireCompany(const QSqlDatabase& db, const QString& description, int code);

}  // namespace session
