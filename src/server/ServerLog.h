#pragma once

#include <QString>

namespace server {

// One line of the server's log on standard error, whole even when many
// threads write at once. The lines name sessions by number, users and
// companies, never a password, a token or a value of a request.
void logLine(const QString& line);

}  // namespace server
