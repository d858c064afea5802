/*
 * Reads and writes one user's choices as keys of an INI settings file. Each method opens its own
 * QSettings, enters the user's group and leaves the writing to that object's destruction, so no
 * handle is held between calls and a reader sees what the last writer stored. Range and format
 * checks sit in the readers, which answer with nothing or a default when a value does not fit.
 */
#include "module/UNmPvaca/UserPreferences.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace UNmPvaca {

namespace {

const QString kWidths = u"anchos"_s;
const QString kCompany = u"empresa"_s;
const QString kAbsentWarning = u"calendario/umbralAusentes"_s;
constexpr double kDefaultAbsentWarning = 100.0 / 3.0;

// Read and written at once: a clerk's choice survives a host that dies later.
QSettings settingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"morvat"_s, u"DIzArudo"_s);
}

}  // namespace

// An empty user code is filed under "-", giving the group "FrmNmPvaca/-".
UserPreferences::UserPreferences(const QString& userCode)
    : m_group(u"FrmNmPvaca/"_s + (userCode.isEmpty() ? u"-"_s : userCode))
{
}

QHash<QString, int> UserPreferences::columnWidths() const
{
    QSettings settings = settingsFile();
    settings.beginGroup(m_group);
    settings.beginGroup(kWidths);
    QHash<QString, int> widths;
    for (const QString& field : settings.childKeys()) {
        bool number = false;
        const int width = settings.value(field).toInt(&number);
        // A stored 80 is returned; 0, -5 or a text that is no number is left out, so the caller
        // finds no entry for that column.
        if (number && width > 0)
            widths.insert(field, width);
    }
    return widths;
}

void UserPreferences::setColumnWidths(const QHash<QString, int>& widths)
{
    QSettings settings = settingsFile();
    settings.beginGroup(m_group);
    // The key is relative to the user's group, so this must come before entering the width group.
    // Without it, a column missing from the new map would keep its old width.
    settings.remove(kWidths);
    settings.beginGroup(kWidths);
    for (auto width = widths.cbegin(); width != widths.cend(); ++width)
        settings.setValue(width.key(), width.value());
}

std::optional<int> UserPreferences::lastCompany() const
{
    QSettings settings = settingsFile();
    settings.beginGroup(m_group);
    bool number = false;
    const int company = settings.value(kCompany).toInt(&number);
    // A missing key fails the conversion just as bad text does, so both give nullopt, while a
    // stored 0 still counts as a company.
    return number ? std::optional<int>(company) : std::nullopt;
}

void UserPreferences::setLastCompany(int company)
{
    QSettings settings = settingsFile();
    settings.beginGroup(m_group);
    settings.setValue(kCompany, company);
}

double UserPreferences::absentWarningPercent() const
{
    QSettings settings = settingsFile();
    settings.beginGroup(m_group);
    bool number = false;
    const double percent = settings.value(kAbsentWarning).toDouble(&number);
    // 100 is accepted; 0 and 100.5 both fall back to 33.33.
    return number && percent > 0 && percent <= 100 ? percent : kDefaultAbsentWarning;
}

void UserPreferences::setAbsentWarningPercent(double percent)
{
    QSettings settings = settingsFile();
    settings.beginGroup(m_group);
    settings.setValue(kAbsentWarning, percent);
}

}  // namespace UNmPvaca
