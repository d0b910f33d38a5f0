/*
 * Keeps the answer in one atomic, which leaves -1 for 0 or 1 and does not return to it.
 * startReading() puts the read on a private pool; reduceMotion() waits for that read, or does its
 * own where none was started, and stores the result. setReduceMotion() stores unconditionally and
 * so overrides both.
 */
#include "ui/theme/MotionSettings.h"

#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <mutex>
#include <optional>

namespace tavrine::MotionSettings {
namespace {

// Unknown until read: -1; then 0 or 1.
std::atomic<int> reduced{-1};
std::mutex readingMutex;
std::optional<QFuture<bool>> reading; // the desktop's answer, while it is read on another thread

bool gnomeDisablesAnimations() {
    const QString gsettings = QStandardPaths::findExecutable(u"gsettings"_qs);
    if (gsettings.isEmpty())
        return false;
    QProcess process;
    process.start(gsettings, {u"get"_qs, u"org.gnome.desktop.interface"_qs, u"enable-animations"_qs});
    // A gsettings that fails to start or takes over half a second counts as no wish for less
    // motion.
    if (!process.waitForFinished(500)) {
        process.kill();
        process.waitForFinished(100);
        return false;
    }
    return process.exitCode() == 0 && process.readAllStandardOutput().trimmed() == "false";
}

bool kdeDisablesAnimations() {
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, u"kdeglobals"_qs);
    if (file.isEmpty())
        return false;
    QSettings settings(file, QSettings::IniFormat);
    bool ok = false;
    const double factor = settings.value(u"KDE/AnimationDurationFactor"_qs).toDouble(&ok);
    // A missing or unreadable factor also converts to 0, so `ok` is what tells it from a real
    // zero.
    return ok && factor == 0;
}

// Not the global pool: the raster engine waits on that one for its fills, and asking the desktop may
// take half a second.
QThreadPool& readingPool() {
    static QThreadPool pool;
    return pool;
}

bool readDesktop() {
    const QByteArray forced = qgetenv("TAVRINE_REDUCE_MOTION").trimmed();
    // A non-empty value other than 0 or false asks for less motion, and the desktop is then not
    // consulted.
    if (!forced.isEmpty())
        return forced != "0" && forced.toLower() != "false";
    return gnomeDisablesAnimations() || kdeDisablesAnimations();
}

} // namespace

void startReading() {
    const std::lock_guard lock(readingMutex);
    if (reduced.load() >= 0 || reading)
        return;
    reading = QtConcurrent::run(&readingPool(), readDesktop);
}

bool reduceMotion() {
    if (const int known = reduced.load(); known >= 0)
        return known == 1;
    std::optional<QFuture<bool>> pending;
    {
        // The lock covers just the copy of the future, which shares its result with the original.
        // Waiting on it while locked would hold up a concurrent startReading().
        const std::lock_guard lock(readingMutex);
        pending = reading;
    }
    const bool answer = pending ? pending->result() : readDesktop();
    int unknown = -1;
    reduced.compare_exchange_strong(unknown, answer ? 1 : 0); // a setReduceMotion meanwhile wins
    return reduced.load() == 1;
}

void setReduceMotion(bool reduce) {
    reduced = reduce ? 1 : 0;
}

} // namespace tavrine::MotionSettings
