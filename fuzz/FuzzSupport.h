#pragma once

// What every fuzz target shares: turning the fuzzer's bytes into texts the
// way outside input reaches the platform, the regional settings a text is
// read with, and a check that fails loudly enough for the fuzzer to keep the
// input.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "rtl/FormatSettings.h"

namespace fuzz {

// Aborts (a crash the fuzzer records) when a property the code promises
// does not hold.
inline void check(bool holds, const char* what, const QString& detail = QString())
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: broken property: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

// The bytes as UTF-8, the way files and the host's C strings arrive.
inline QString utf8(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input split at line feeds (the last line may be empty).
inline QStringList lines(const std::uint8_t* data, std::size_t size)
{
    return utf8(data, size).split(u'\n');
}

// One of a few regional settings chosen by `selector`: the default, a
// month-first English one, an ISO-like one with "." as decimal separator,
// and one whose separators collide (date separator "." = thousands).
inline rtl::FormatSettings settingsFor(unsigned selector)
{
    rtl::FormatSettings s = rtl::FormatSettings::spanishColombia();
    switch (selector % 4) {
        case 1:
            s.shortDateFormat = QStringLiteral("M/d/yyyy");
            s.timeAmString = QStringLiteral("AM");
            s.timePmString = QStringLiteral("PM");
            s.decimalSeparator = u'.';
            s.thousandSeparator = u',';
            break;
        case 2:
            s.dateSeparator = u'-';
            s.shortDateFormat = QStringLiteral("yyyy-MM-dd");
            s.decimalSeparator = u'.';
            s.thousandSeparator = u' ';
            break;
        case 3:
            s.dateSeparator = u'.';
            s.timeSeparator = u'.';
            s.shortDateFormat = QStringLiteral("d.M.yy");
            s.longTimeFormat = QStringLiteral("h.nn.ss");
            break;
        default:
            break;
    }
    return s;
}

}  // namespace fuzz
