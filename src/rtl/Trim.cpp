/*
 * Narrows a window from both ends until it meets characters to keep or runs empty; the string form
 * copies that view into its own storage.
 */
#include "rtl/Trim.h"

namespace rtl {

namespace {

bool isTrimmed(QChar c)
{
    return c.unicode() <= u' ';
}

}  // namespace

QStringView trimView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString Trim(QStringView text)
{
    return trimView(text).toString();
}

}  // namespace rtl
