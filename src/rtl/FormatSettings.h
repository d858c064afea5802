#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace rtl {

// The user's regional settings, as the original platform's runtime keeps
// them. Default: Spanish (Colombia). Every formatting and parsing function
// reads the current settings unless it is given its own.
struct FormatSettings {
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QString longDateFormat = QStringLiteral("dddd, d' de 'MMMM' de 'yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAmString = QStringLiteral("a. m.");
    QString timePmString = QStringLiteral("p. m.");
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QStringList shortMonthNames;  // 12 entries, January first
    QStringList longMonthNames;   // 12 entries
    QStringList shortDayNames;    // 7 entries, Sunday first
    QStringList longDayNames;     // 7 entries

    // Spanish (Colombia): day/month/year, "," decimal, "." thousands,
    // lower-case Spanish month and day names.
    static FormatSettings spanishColombia();
};

// The process-wide current settings (the user's). Read on the UI thread only.
const FormatSettings& CurrentFormatSettings();
void SetCurrentFormatSettings(const FormatSettings& settings);

// Replaces the current settings for its lifetime (tests pin them with it).
class ScopedFormatSettings {
public:
    explicit ScopedFormatSettings(const FormatSettings& settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings&) = delete;
    ScopedFormatSettings& operator=(const ScopedFormatSettings&) = delete;

private:
    FormatSettings m_previous;
};

}  // namespace rtl
