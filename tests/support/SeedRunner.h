#pragma once

#include <QString>
#include <QStringList>

namespace morvat::testing {

// Runs this build's morvat-seed with `arguments`, its environment being this
// process's with the additions "NAME=value" of `environment`, and waits for
// it: the caller's own time limit bounds a seed that hangs. Answers its exit
// status (-1 when it did not start or did not end by itself) and, in
// `output` when given, what it wrote to both channels.
int runSeed(const QStringList& arguments, const QStringList& environment, QString* output);

}  // namespace morvat::testing
