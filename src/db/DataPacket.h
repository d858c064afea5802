#pragma once

#include <QList>

#include "db/FieldDef.h"
#include "db/PacketRows.h"

namespace db {

// A result set in transit: the column structure and the rows, each row one
// Variant per column in column order (Null for a database null; a row
// shorter than the columns reads Empty for the rest). This is what
// an application-server provider returns and what a client dataset loads,
// saves and restores.
struct DataPacket {
    QList<FieldDef> fields;
    PacketRows rows;
};

}  // namespace db
