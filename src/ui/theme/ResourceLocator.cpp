/*
 * Finds the resource folder on the first lookup and keeps the answer, an empty one included, until
 * setRoot changes it. One mutex guards the folder and its found flag together, so lookups may come
 * from several threads.
 */
#include "ui/theme/ResourceLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace tavrine::ResourceLocator {
namespace {

QMutex mutex;
QString chosen;
bool found = false;

QString locate() {
    const QString fromEnvironment = qEnvironmentVariable("TAVRINE_RESOURCE_DIR");
    // Taken without a check that the folder exists.
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(QFileInfo(fromEnvironment).absoluteFilePath());
    QStringList candidates;
    // applicationDirPath() needs the application object, so a first lookup before it exists skips
    // the installed folder, and root() keeps that result.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + u"/../share/tavrine/resources"_qs;
    candidates << QStringLiteral(TAVRINE_SOURCE_RESOURCE_DIR);
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    }
    return {};
}

} // namespace

QString root() {
    QMutexLocker lock(&mutex);
    if (!found) {
        chosen = locate();
        found = true;
    }
    return chosen;
}

void setRoot(const QString& folder) {
    QMutexLocker lock(&mutex);
    if (folder.isEmpty()) {
        found = false;
        chosen.clear();
    } else {
        chosen = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        found = true;
    }
}

QString path(QStringView relative) {
    return root() + u'/' + relative.toString();
}

} // namespace tavrine::ResourceLocator
