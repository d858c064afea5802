/*
 * Constructor and destructor only; the owner is passed on to direct::Query.
 */
#include "packages/OMorvatOPR/LvQuery.h"

namespace OMorvatOPR {

LvQuery::LvQuery(QObject* owner) : direct::Query(owner) {}

LvQuery::~LvQuery() = default;

}  // namespace OMorvatOPR
