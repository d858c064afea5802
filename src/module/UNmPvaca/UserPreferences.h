#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace UNmPvaca {

// What the vacation form remembers for each user of the suite on this
// workstation: the grid's column widths (by field name) and the company the
// user last picked. Kept in the user's settings file "morvat/DIzArudo.ini"
// of the system's configuration folder (~/.config), one group per user code,
// so two users sharing an account keep their own. Values that are not what
// they should be (a width that is no positive number) read as not
// remembered.
class UserPreferences {
public:
    explicit UserPreferences(const QString& userCode);

    QHash<QString, int> columnWidths() const;
    // Replaces every remembered width; empty forgets them.
    void setColumnWidths(const QHash<QString, int>& widths);

    std::optional<int> lastCompany() const;
    void setLastCompany(int company);

    // The share of a group's employees away on one day above which the
    // vacation calendar shows the day in its warning colour, as a
    // percentage ("calendario/umbralAusentes", more than 0 and at most 100);
    // a third when not set or not such a number.
    double absentWarningPercent() const;
    void setAbsentWarningPercent(double percent);

private:
    QString m_group;
};

}  // namespace UNmPvaca
