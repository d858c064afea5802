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
    // 12 month names, January first; 7 day names, Sunday first. A name that
    // a shortened list lacks is written as an empty text.
    QStringList shortMonthNames = {
        QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("abr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
    QStringList longMonthNames = {
        QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
        QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
        QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
        QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    QStringList shortDayNames = {
        QStringLiteral("dom"), QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
        QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb")};
    QStringList longDayNames = {QStringLiteral("domingo"), QStringLiteral("lunes"),
                                QStringLiteral("martes"),  QStringLiteral("miércoles"),
                                QStringLiteral("jueves"),  QStringLiteral("viernes"),
                                QStringLiteral("sábado")};

    // Spanish (Colombia): day/month/year, "," decimal, "." thousands,
    // lower-case Spanish month and day names. The same as a default-
    // constructed value; the name says what the defaults are.
    static FormatSettings spanishColombia();
};

// The process-wide current settings (the user's). Read on the UI thread only.
const FormatSettings& currentFormatSettings();
void setCurrentFormatSettings(const FormatSettings& settings);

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
