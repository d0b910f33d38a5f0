#pragma once

#include <QImage>

namespace assets {

QImage medievalParchment();
QImage pixelPaperTile();
QImage sakuraWashiTile();
QImage pixelTrim();
QImage medievalArchiveRail();
QImage sakuraBranch();
QImage pixelRail();

// The application icon at a pixel size, and the tray icon for a dark or a light tray.
QImage applicationIcon(int size);
QImage trayIcon(int size, bool forDarkTray);

} // namespace assets
