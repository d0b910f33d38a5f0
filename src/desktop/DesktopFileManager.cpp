/*
 * Asks the file manager over D-Bus to show an item and opens the item's folder when that fails.
 * showItem returns once the call is sent; a watcher then waits for the answer and deletes itself.
 */
#include "desktop/DesktopFileManager.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

namespace tavrine {
namespace {

const QString service = u"org.freedesktop.FileManager1"_qs;
const QString objectPath = u"/org/freedesktop/FileManager1"_qs;

} // namespace

DesktopFileManager::DesktopFileManager()
    : open_([](const QUrl& folder) { QDesktopServices::openUrl(folder); }) {}

DesktopFileManager::DesktopFileManager(QDBusConnection bus, FolderOpener open)
    : bus_(std::move(bus))
    , open_(std::move(open)) {}

void DesktopFileManager::showItem(const QString& path) {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!bus_)
        bus_ = QDBusConnection::sessionBus();
    // Without a bus there is no answer to wait for, so the folder is opened at once.
    if (!bus_->isConnected()) {
        open_(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, u"ShowItems"_qs);
    // No startup id: the file manager raises its window as any other activation would.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // The watcher belongs to the application object, and its handler holds copies of the opener
    // and the folder, so the fallback still works if this object is gone before the answer.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, answerTimeoutMilliseconds),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [open = open_, folder](QDBusPendingCallWatcher* done) {
                         // A timeout arrives as an error too.
                         if (done->isError())
                             open(folder);
                         done->deleteLater();
                     });
}

} // namespace tavrine
