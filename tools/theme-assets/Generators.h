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

// The application icon at a pixel size, and the tray icon's glyph (white on transparent).
QImage applicationIcon(int size);
QImage trayIcon(int size);

} // namespace assets
