#pragma once

#include <QString>

#include <optional>

namespace tavrine {

// Seconds since 1970 with sub-microsecond precision, as stored in the databases.
using Timestamp = double;

namespace time {

Timestamp now();

// The file's modification time with nanoseconds, or none when the file cannot be stat'ed.
std::optional<Timestamp> fileModificationTime(const QString& path);

// "2024-05-01T10:30:00Z": UTC, whole seconds.
QString iso8601(Timestamp timestamp);

} // namespace time
} // namespace tavrine
