/*
 * Writes a line to standard error under a UTC time stamp; the text is built before the mutex is
 * taken, so the lock covers just the write and flush.
 */
#include "server/ServerLog.h"

#include <QDateTime>

#include <cstdio>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace server {

void logLine(const QString& line)
{
    static std::mutex mutex;
    const QByteArray text =
        u"%1 morvat-server: %2\n"_s
            .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), line)
            .toUtf8();
    const std::lock_guard lock(mutex);
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    std::fflush(stderr);
}

}  // namespace server
