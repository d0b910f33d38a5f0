#include "ui/theme/MotionSettings.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <mutex>

namespace tavrine::MotionSettings {
namespace {

std::once_flag readOnce;
std::atomic<bool> reduced{false};

bool gnomeDisablesAnimations() {
    const QString gsettings = QStandardPaths::findExecutable(u"gsettings"_qs);
    if (gsettings.isEmpty())
        return false;
    QProcess process;
    process.start(gsettings, {u"get"_qs, u"org.gnome.desktop.interface"_qs, u"enable-animations"_qs});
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
    return ok && factor == 0;
}

bool readDesktop() {
    const QByteArray forced = qgetenv("TAVRINE_REDUCE_MOTION").trimmed();
    if (!forced.isEmpty())
        return forced != "0" && forced.toLower() != "false";
    return gnomeDisablesAnimations() || kdeDisablesAnimations();
}

} // namespace

bool reduceMotion() {
    std::call_once(readOnce, [] { reduced = readDesktop(); });
    return reduced;
}

void setReduceMotion(bool reduce) {
    std::call_once(readOnce, [] {});
    reduced = reduce;
}

} // namespace tavrine::MotionSettings
