#pragma once

#include <QString>
#include <QStringView>

namespace rtl {

// The platform's trimming: every character up to U+0020 (the blank and the
// control characters) goes from both ends; other spaces, such as U+00A0,
// are text and stay. A text made only of such characters trims to empty.
QString Trim(QStringView text);
// The same, as a view into `text`, which must outlive it.
QStringView trimView(QStringView text);

}  // namespace rtl
