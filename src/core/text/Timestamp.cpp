/*
 * Gives wall-clock and file times as fractional seconds since 1970, and writes such a time as UTC
 * text.
 */
#include "core/text/Timestamp.h"

#include <QDateTime>
#include <QFile>

#include <chrono>
#include <cmath>
#include <sys/stat.h>

namespace tavrine::time {

Timestamp now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::optional<Timestamp> fileModificationTime(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
}

QString iso8601(Timestamp timestamp) {
    // Floor, not the cast's rounding toward zero, keeps times before 1970 in their own second:
    // -0.5 becomes -1, 23:59:59.
    const auto seconds = static_cast<qint64>(std::floor(timestamp));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

} // namespace tavrine::time
