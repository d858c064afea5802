/*
 * Runs the seed program to its end with a widened copy of this process's environment, and folds
 * the ways it can fail to run into -1.
 */
#include "support/SeedRunner.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace morvat::testing {

int runSeed(const QStringList& arguments, const QStringList& environment, QString* output)
{
    QProcess seed;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Only the first '=' separates: "NAME=a=b" sets NAME to "a=b". A name already in the
    // environment gets the new value.
    for (const QString& assignment : environment)
        variables.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    seed.setProcessEnvironment(variables);
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(QStringLiteral(MORVAT_SEED), arguments);
    const bool ended = seed.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(seed.readAll());
    // A seed that never started makes the wait return false; one ended by a signal is not a
    // NormalExit.
    return ended && seed.exitStatus() == QProcess::NormalExit ? seed.exitCode() : -1;
}

}  // namespace morvat::testing
