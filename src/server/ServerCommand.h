#pragma once

#include <QStringList>
#include <QTextStream>

namespace server {

// morvat-server's command line, without the program's name:
//   --config FILE        serve with the settings of FILE until SIGTERM or
//                        SIGINT, then let the requests in flight finish
//                        (bounded by the call deadline), close the sessions
//                        and answer 0;
//   --check-config FILE  print what keeps FILE's settings from serving,
//                        answering 0 when nothing does;
//   --help, --version.
// Answers 1 when the settings do not serve or the server cannot start, 2 for
// a command line that does not read; the reason goes to `err`, in Spanish.
int runServerCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace server
