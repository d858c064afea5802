#pragma once

#include <QString>

namespace report {

// The family drawn for a family that a form or a report template names:
// Arial is drawn as Liberation Sans, whose letters have Arial's widths, so
// that texts fit where they were placed; any other family as named. Arial
// is chosen by name rather than left to the font system's aliases, which may
// map it to a face of other widths. The first call registers Liberation
// Sans's files, as the Debian package fonts-liberation2 installs them, with
// the application.
QString drawnFamily(const QString& family);

}  // namespace report
