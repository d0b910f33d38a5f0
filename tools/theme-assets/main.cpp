// tavrine-theme-assets <resources folder>: draws every theme bitmap and icon into the folder.

#include "Generators.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>
#include <functional>

namespace {

// Walks a fixed table of relative paths and drawing functions, handing each finished image to
// save, which writes it as a PNG below the root folder. A failed write goes to stderr and the
// remaining entries are still drawn; it only turns the exit code from 0 to 1, while a wrong
// argument count gives 2.
bool save(const QString& root, const QString& relative, const QImage& image) {
    const QString path = root + u'/' + relative;
    // QImageWriter does not create folders, so the parent must exist first; mkpath also accepts
    // one that is already there.
    QDir().mkpath(QFileInfo(path).path());
    QImageWriter writer(path, "png");
    writer.setCompression(9);
    if (!writer.write(image)) {
        std::fprintf(stderr, "tavrine-theme-assets: could not write %s: %s\n", qPrintable(path),
                     qPrintable(writer.errorString()));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(relative), image.width(), image.height());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Must precede the QGuiApplication constructor, which loads the platform plugin; offscreen
    // lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The constructor has already removed Qt's own options from argc, leaving the program name and
    // the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavrine-theme-assets <resources folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    // Holds functions rather than images, so each bitmap is drawn only when the loop reaches it.
    const std::initializer_list<std::pair<QString, std::function<QImage()>>> outputs{
        {u"ThemeTextures/medieval-parchment.png"_qs, assets::medievalParchment},
        {u"ThemeTextures/pixel-rpg-paper-tile.png"_qs, assets::pixelPaperTile},
        {u"ThemeTextures/sakura-washi-tile.png"_qs, assets::sakuraWashiTile},
        {u"ThemeTextures/pixel-rpg-trim.png"_qs, assets::pixelTrim},
        {u"ThemeSprites/pixel-rpg-rail.png"_qs, assets::pixelRail},
        {u"ThemeSprites/medieval-archive-rail.png"_qs, assets::medievalArchiveRail},
        {u"ThemeSprites/sakura-branch-petals.png"_qs, assets::sakuraBranch},
        {u"icons/TavrineIcon.png"_qs, [] { return assets::applicationIcon(512); }},
        {u"icons/TavrineIcon-256.png"_qs, [] { return assets::applicationIcon(256); }},
        {u"icons/TavrineIcon-64.png"_qs, [] { return assets::applicationIcon(64); }},
        {u"icons/TavrineMenuBarIcon.png"_qs, [] { return assets::trayIcon(36); }},
        {u"icons/TavrineMenuBarIcon-18.png"_qs, [] { return assets::trayIcon(18); }},
    };
    bool ok = true;
    for (const auto& [relative, draw] : outputs)
        ok = save(root, relative, draw()) && ok;
    return ok ? 0 : 1;
}
