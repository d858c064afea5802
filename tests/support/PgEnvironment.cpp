/*
 * Reads the environment anew at each call, so a variable changed midway takes effect.
 */
#include "support/PgEnvironment.h"

#include <QtGlobal>

namespace morvat::testing {

QString postgreSqlUri()
{
    return qEnvironmentVariable("MORVAT_PG_URI");
}

bool runningInCi()
{
    return qEnvironmentVariable("CI").compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

}  // namespace morvat::testing
