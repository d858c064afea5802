#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace layers {

struct Layer {
    QString name;
    QString folder;  // relative to the source root, without a trailing slash
    QStringList mayInclude;
};

struct Allowance {
    QString from;
    QString to;
    QString reason;
};

// The project's table of layers and allowed include arrows (src/layers.txt).
struct LayerTable {
    QList<Layer> layers;
    QList<Allowance> allowances;

    // Raises std::invalid_argument "line N: ..." for a line that is neither
    // blank, a comment, a layer nor an allowance; for a layer named twice, an
    // arrow to a layer the table does not name and an allowance without reason.
    static LayerTable parse(const QString& text);

    // The layer of the longest folder that holds `path` (relative to the
    // source root), or null.
    const Layer* layerOf(const QString& path) const;
};

// Checks every #include "..." of the C++ files under `sourceRoot`/src against
// the table. Returns one message per fault, in file and line order, then the
// allowances no include uses: an arrow the table does not hold ("src/db/A.h:3:
// db includes vcl (vcl/B.h)"), an include that resolves to no file or to a file
// of no layer, a C++ file of no layer.
QStringList checkIncludes(const QString& sourceRoot, const LayerTable& table);

// Checks the README's architecture table (rows "| `folder/` | layer | may
// include | what it holds |", "—" for none) against the layer table: each
// row's folder is in its layer, the arrows are the layer's, and every layer
// has a row. Returns one message per fault, in row order, then the layers
// without a row.
QStringList checkArchitectureTable(const QString& readme, const LayerTable& table);

}  // namespace layers
