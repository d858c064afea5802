#pragma once

#include <QString>

#include "db/FieldType.h"

namespace db {

// The structure of one column: what a data packet carries and what
// CreateDataSet builds fields from. `size` is the width of text fields in
// UTF-16 units (0 = unlimited) and is ignored for other types.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;
    bool required = false;
    bool readOnly = false;

    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

}  // namespace db
