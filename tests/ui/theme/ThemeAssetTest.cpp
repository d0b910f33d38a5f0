/*
 * Checks how theme bitmaps are found, decoded and adjusted, and what is still drawn without them.
 * Lookups take a relative name and answer with a null image when nothing usable is found. Tests
 * that add, spoil or remove files do so through a TemporaryResources object that lives as long as
 * the test. The last test goes on from lookup to painting, covering whole panel backgrounds and
 * the artwork rail.
 */
#include "ui/theme/ThemeAsset.h"
#include "ui/theme/ThemedArtworkRail.h"
#include "ui/theme/ThemedPanelBackground.h"

#include "ui/theme/UiTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tavrine {
namespace {

TEST(ThemeAssetTest, NamesAreTrimmedAndBlankNamesFindNothing) {
    const QImage plain = ThemeAsset::image(u"ThemeTextures/pixel-rpg-trim.png");
    // Stops here on a null image, since two null images would compare equal and the trimming check
    // below would prove nothing.
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(ThemeAsset::image(u" \nThemeTextures/pixel-rpg-trim.png\n "), plain);
    EXPECT_TRUE(ThemeAsset::image(u"   ").isNull());
    EXPECT_TRUE(ThemeAsset::image(u"").isNull());
    EXPECT_TRUE(ThemeAsset::image(u"ThemeTextures/missing.png").isNull());
}

TEST(ThemeAssetTest, EveryThemeBitmapIsShippedAndDecodes) {
    for (const char16_t* name :
         {u"ThemeTextures/medieval-parchment.png", u"ThemeTextures/pixel-rpg-paper-tile.png",
          u"ThemeTextures/sakura-washi-tile.png", u"ThemeTextures/pixel-rpg-trim.png",
          u"ThemeSprites/pixel-rpg-rail.png", u"ThemeSprites/medieval-archive-rail.png",
          u"ThemeSprites/sakura-branch-petals.png"})
        EXPECT_FALSE(ThemeAsset::image(QStringView(name)).isNull()) << QString::fromUtf16(name).toStdString();
}

TEST(ThemeAssetTest, AFileAtTheTopOfTheFolderIsFoundByItsName) {
    testing::TemporaryResources resources;
    ASSERT_TRUE(
        QFile::copy(resources.path(u"ThemeTextures/pixel-rpg-trim.png"_qs), resources.path(u"loose.png"_qs)));
    // No Elsewhere folder is created, so the lookup has to fall back to the last part of the name
    // at the top of the folder.
    EXPECT_FALSE(ThemeAsset::image(u"Elsewhere/loose.png").isNull());
}

TEST(ThemeAssetTest, AFileThatDoesNotDecodeGivesNothing) {
    testing::TemporaryResources resources;
    QFile file(resources.path(u"ThemeTextures/medieval-parchment.png"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a picture");
    // QFile buffers its writes, so the file is closed before the lookup reads it. It then exists
    // but holds no picture, which is a different failure from a missing file.
    file.close();
    EXPECT_TRUE(ThemeAsset::image(u"ThemeTextures/medieval-parchment.png").isNull());
    EXPECT_TRUE(ThemeAsset::cached(u"ThemeTextures/medieval-parchment.png").isNull());
}

TEST(ThemeAssetTest, AdjustmentsChangeSaturationContrastAndBrightness) {
    QImage source(1, 1, QImage::Format_ARGB32_Premultiplied);
    source.setPixel(0, 0, qRgb(200, 100, 50));
    // The three adjustments are saturation, contrast and brightness, in that order. Saturation 0
    // must leave the channels equal.
    const QRgb grey = ThemeAsset::adjusted(source, {0, 1, 0}).pixel(0, 0);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qGreen(grey), qBlue(grey));
    const QRgb brighter = ThemeAsset::adjusted(source, {1, 1, 0.1}).pixel(0, 0);
    // Brightness is added as a fraction of full scale: 200 + 0.1 * 255 = 225.5.
    EXPECT_NEAR(qRed(brighter), 226, 1);
    const QRgb flatter = ThemeAsset::adjusted(source, {1, 0.5, 0}).pixel(0, 0);
    EXPECT_NEAR(qRed(flatter), 164, 1); // (200/255 - 0.5) * 0.5 + 0.5
    // Default adjustments are neutral and must give back the same pixels.
    EXPECT_EQ(ThemeAsset::adjusted(source, {}), source);
}

// With the theme bitmaps gone, each background keeps its colour, gradient and texture layers.
TEST(ThemeAssetTest, MissingBitmapsRemoveOnlyTheirLayers) {
    testing::TemporaryResources resources;
    // The files go before the first paint, because bitmaps are kept once read.
    for (const char16_t* name :
         {u"ThemeTextures/medieval-parchment.png", u"ThemeTextures/pixel-rpg-paper-tile.png",
          u"ThemeTextures/sakura-washi-tile.png", u"ThemeSprites/medieval-archive-rail.png",
          u"ThemeSprites/pixel-rpg-rail.png"})
        ASSERT_TRUE(resources.remove(QString::fromUtf16(name)));
    for (AppThemePreset preset :
         {AppThemePreset::medievalScroll, AppThemePreset::pixelArt, AppThemePreset::sakuraArchive}) {
        ThemeContext theme;
        theme.tokens = AppThemeResolver::tokens(preset);
        const QImage image = testing::paintImage(QSize(400, 240), [&](QPainter& painter) {
            paintPanelBackgroundStill(painter, QRectF(0, 0, 400, 240), theme);
        });
        // Full coverage means that the layers left over still fill the panel, with no gap where a
        // bitmap was.
        EXPECT_EQ(testing::coverage(image, image.rect(), 250), 1.0) << rawValue(preset).toStdString();
    }
    // Medieval: the base (0.8, 0.61, 0.31) under the gradient still shows in the middle.
    ThemeContext medieval;
    medieval.tokens = AppThemeResolver::tokens(AppThemePreset::medievalScroll);
    const QImage image = testing::paintImage(QSize(400, 240), [&](QPainter& painter) {
        paintPanelBackgroundStill(painter, QRectF(0, 0, 400, 240), medieval);
    });
    const QColor middle = image.pixelColor(200, 120);
    // The base colour times 255 is about (204, 156, 79); the margin of 16 leaves room for the
    // gradient's tint.
    EXPECT_NEAR(middle.red(), 204, 16);
    EXPECT_NEAR(middle.green(), 156, 16);
    EXPECT_NEAR(middle.blue(), 79, 16);

    // The rail keeps its height and draws nothing.
    testing::ScopedFrame frame(AppThemePreset::pixelArt);
    auto* rail = new ThemedArtworkRail;
    const QImage railImage = frame.render(rail, QSize(400, 78));
    // 78 is the pixel art rail's height of 72 plus its top padding of 6, so a missing bitmap does
    // not shift the layout.
    EXPECT_EQ(rail->sizeHint().height(), 78);
    EXPECT_EQ(testing::coverage(railImage, railImage.rect()), 0);
}

} // namespace
} // namespace tavrine
