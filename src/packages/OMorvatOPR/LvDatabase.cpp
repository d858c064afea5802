/*
 * Hands the owner to direct::Database; the extra properties start at their defaults.
 */
#include "packages/OMorvatOPR/LvDatabase.h"

namespace OMorvatOPR {

LvDatabase::LvDatabase(QObject* owner) : direct::Database(owner) {}

LvDatabase::~LvDatabase() = default;

}  // namespace OMorvatOPR
