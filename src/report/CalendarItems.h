#pragma once

#include <QColor>
#include <QPointF>

#include <QHash>
#include <QPair>

#include <memory>

#include "report/CalendarLayout.h"
#include "report/Document.h"

namespace report {

// The colours a calendar prints in.
inline const QColor kCalendarAway(41, 98, 168);       // a day away: the bar
inline const QColor kCalendarRest(205, 205, 205);     // a group's rest day
inline const QColor kCalendarWeekend(225, 225, 225);  // Saturdays and Sundays in the header
inline const QColor kCalendarCaption(238, 238, 238);  // a group's caption row
inline const QColor kCalendarWarning(230, 80, 40);    // a count over the group's share

// Puts calendar sheets on document pages as memos: every cell a memo of its
// rectangle (a bar's days one memo), filled where its kind has a fill, its
// text on one line,
// vertically centred, left-aligned (so that a day's number, its bars and its
// counts share one character column of the text export) and cut with "…"
// to what the cell holds on paper and in the text export's columns. The texts of equal cells are
// laid out once and shared.
class CalendarItems {
public:
    // Appends the sheet's items with the body's top left corner at `origin`.
    void place(const CalendarSheet& sheet, const QPointF& origin, DocumentPage& page);

private:
    void placeTexts(const CalendarSheet& sheet, const QPointF& origin, DocumentPage& page);
    std::shared_ptr<const TextBlock> text(CalendarCellKind kind, const QString& text, double width);
    // A memo with no text, only its fill.
    TextItem filled(const QRectF& box, const QColor& fill);

    QHash<QPair<int, QString>, std::shared_ptr<const TextBlock>> m_texts;  // by kind and text
    std::shared_ptr<const TextBlock> m_empty;
};

}  // namespace report
