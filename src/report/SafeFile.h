#pragma once

#include <QByteArray>
#include <QString>

namespace report {

// Writes `bytes` to `path` through a temporary file in the same folder that
// replaces the file only once it is complete, so a failed write leaves any
// existing file as it was. Raises rtl::EInOutError with a Spanish message
// naming the path and the reason.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace report
