#pragma once

// What /proc says of another process, for the tests and benchmarks that watch a run's guard.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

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

// Whether `pid` is `ancestor` or one of its descendants, as their parents say now.
inline bool descendsFrom(qint64 pid, qint64 ancestor) {
    for (int depth = 0; pid > 1 && depth < 64; ++depth, pid = parentOf(pid))
        if (pid == ancestor)
            return true;
    return false;
}

// The process ids of a process in every PID namespace it is in, this program's first, the
// innermost last ("NSpid:" of its status); empty when it has gone.
inline QList<qint64> namespacePids(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("NSpid:")) {
            QList<qint64> pids;
            for (const QByteArray& field : line.mid(6).simplified().split(' '))
                pids.append(field.toLongLong());
            return pids;
        }
    return {};
}

// The living descendants of `ancestor`, as the children each of their threads started (the kernel's
// list); every process here, where the kernel keeps no such list.
inline QList<qint64> descendantsOf(qint64 ancestor) {
    QList<qint64> found;
    QList<qint64> unvisited{ancestor};
    while (!unvisited.isEmpty()) {
        const qint64 pid = unvisited.takeLast();
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(tasks + u'/' + task + QStringLiteral("/children"));
            if (!children.open(QIODevice::ReadOnly)) {
                if (!children.exists() && pid == ancestor) {
                    for (const QString& name :
                         QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                        if (const qint64 any = name.toLongLong(); any > 0)
                            found.append(any);
                    return found;
                }
                continue;
            }
            for (const QByteArray& field : children.readAll().simplified().split(' '))
                if (const qint64 child = field.toLongLong(); child > 0) {
                    found.append(child);
                    unvisited.append(child);
                }
        }
    }
    return found;
}

// The id in this program's view of a living process that a run started by `ancestor` names by
// `pidInRun`, its id as the run sees it: in a PID namespace of the run's own, the descendant whose
// innermost id that is; else the same id. 0 when no such process lives. Only the descendants are
// read: the status of a busy process elsewhere (a compiler's) may take many milliseconds to read.
inline qint64 seenFromHere(qint64 pidInRun, qint64 ancestor = ::getpid()) {
    if (pidInRun <= 0)
        return 0;
    if (const QList<qint64> pids = namespacePids(pidInRun);
        pids.size() == 1 && descendsFrom(pidInRun, ancestor))
        return pidInRun;
    for (const qint64 pid : descendantsOf(ancestor)) {
        const QList<qint64> pids = namespacePids(pid);
        if (pids.size() > 1 && pids.back() == pidInRun && descendsFrom(pid, ancestor))
            return pid;
    }
    return 0;
}

} // namespace tavrine::testing
