#pragma once

// What /proc says of another process, for the tests and benchmarks that watch a run's guard.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace tavrine::testing {

// The parent of a process; 0 when it cannot be read.
inline qint64 parentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold spaces; the state and the parent follow its closing one.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// A field of the process's memory summary in kB ("Private_Dirty:"); -1 when it cannot be read.
inline qint64 memoryKilobytes(qint64 pid, const QByteArray& field) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toLongLong();
    return -1;
}

} // namespace tavrine::testing
