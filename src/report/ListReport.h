#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "report/Document.h"
#include "rtl/DateTime.h"

namespace report {

// One column of a list: its caption and its share of the line.
struct ListColumn {
    QString caption;
    // In any unit: the columns share the printable width in proportion, but
    // none is narrower than its caption's longest word where the paper allows.
    int width = 1;
};

// A plain list on landscape letter paper: on every page the title, the
// moment of printing and the columns' captions, then one line per row (a
// text too long for its column is cut; a caption takes two lines where its
// words need them), and "Página N de M" at the foot.
// Every text prints as it is, brackets included. A row shorter than the
// columns leaves the rest blank. Raises what preparing a report raises.
Document prepareList(const QString& title, const QList<ListColumn>& columns,
                     const QList<QStringList>& rows, rtl::DateTime now = rtl::Now());

}  // namespace report
