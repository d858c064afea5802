#pragma once

#include <QList>

#include <vector>

#include "db/FieldDef.h"
#include "rtl/Variant.h"

namespace db {

// A result set in transit: the column structure and the rows, each row one
// Variant per column in column order (Null for a database null). This is what
// an application-server provider returns and what a client dataset loads,
// saves and restores.
struct DataPacket {
    QList<FieldDef> fields;
    std::vector<std::vector<rtl::Variant>> rows;
};

}  // namespace db
