#pragma once

// The file manager of a freedesktop.org desktop: asked over the session bus to show an item selected
// (org.freedesktop.FileManager1.ShowItems, which Nautilus, Dolphin, Nemo, Caja, Thunar and others
// answer). Where the bus is not there, no file manager answers in time or the call fails, the folder
// that holds the item is opened instead, as the desktop opens folders. The call never waits on the
// bus: the answer comes back to the main thread.

#include "model/ports/FileManager.h"

#include <QDBusConnection>
#include <QUrl>

#include <functional>
#include <optional>

namespace tavrine {

class DesktopFileManager final : public FileManager {
public:
    // How long a file manager may take to answer, starting up included, before the folder is opened.
    static constexpr int answerTimeoutMilliseconds = 10000;

    // Opens a folder as the desktop does (QDesktopServices) when none is given.
    using FolderOpener = std::function<void(const QUrl& folder)>;

    // On the session bus, reached when an item is first shown.
    DesktopFileManager();
    DesktopFileManager(QDBusConnection bus, FolderOpener open);

    void showItem(const QString& path) override;

private:
    std::optional<QDBusConnection> bus_;
    FolderOpener open_;
};

} // namespace tavrine
