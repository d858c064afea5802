#pragma once

#include <QString>

#include "OwnCluster.h"

namespace morvat::testing {

// The cluster of this test program, started on first use with a login whose
// password is kMarkerPassword, and pointed at by MORVAT_PG_URI from then on;
// stopped when the program's tests end. Null, with a gtest failure, when it
// cannot start.
OwnCluster* SharedCluster();

// A password no program output may ever contain.
inline constexpr char kMarkerPassword[] = "Marca-Secreta-7Qx4Zk";
inline constexpr char kMarkerRole[] = "vigia";

// `alias`, a postgresql:// URI, with the option `key`=`value` added.
QString WithAliasOption(const QString& alias, const QString& key, int value);

}  // namespace morvat::testing
