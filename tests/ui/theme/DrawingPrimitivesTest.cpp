/*
 * Checks the parts that themed drawing is built from: animation timing, soft shadows and tinted
 * symbols, each through its computed numbers or the pixels it renders. The reduced-motion switch
 * is shared by the whole process, so tests that depend on it set it first and do not count on the
 * value another left behind. Shadows are judged by their alpha, symbols by both alpha and colour.
 * One symbol test removes an image to see that its name goes with it.
 */
#include "ui/theme/MotionSettings.h"
#include "ui/theme/Shadows.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeAnimation.h"

#include "core/appearance/SymbolNames.h"
#include "ui/theme/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace tavrine {
namespace {

TEST(ThemeAnimationTest, DurationsFollowTheCurveAndVanishWithReducedMotion) {
    MotionSettings::setReduceMotion(false);
    const AppearanceAnimation spring = AppearanceAnimation::spring(0.18, 0.85);
    // A spring runs on past its 0.18 s until it has settled, hence about 255 ms; an ease-out's
    // 0.12 s is its whole length, so 120 exactly.
    EXPECT_NEAR(animationDurationMs(spring), 255, 40);
    EXPECT_EQ(animationDurationMs(AppearanceAnimation::easeOut(0.12)), 120);
    ThemeAnimation animation;
    animation.setCurve(spring);
    animation.setStartValue(0.0);
    animation.setEndValue(100.0);
    EXPECT_EQ(animation.duration(), animationDurationMs(spring));
    // A spring only nears its target, so the last frame has to land on the end value exactly.
    animation.setCurrentTime(animation.duration());
    EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 100.0);
    animation.setCurrentTime(animation.duration() / 4);
    EXPECT_GT(animation.currentValue().toDouble(), 25.0); // a spring leads a straight line
    MotionSettings::setReduceMotion(true);
    EXPECT_EQ(animationDurationMs(spring), 0);
    animation.setCurve(spring);
    EXPECT_EQ(animation.duration(), 0);
}

TEST(ShadowTest, TheShadowIsSoftAtItsEdgesAndFullInItsMiddle) {
    const QImage shadow = renderRoundedRectShadow(QSizeF(100, 60), 12, QColor(0, 0, 0, 200), 18, 1);
    const qreal margin = shadowMargin(18);
    // The image is the shape plus a margin on each side; at pixel ratio 1 its points are pixels.
    ASSERT_EQ(shadow.size(), QSize(int(100 + 2 * margin), int(60 + 2 * margin)));
    EXPECT_EQ(qAlpha(shadow.pixel(0, 0)), 0);
    EXPECT_NEAR(qAlpha(shadow.pixel(shadow.width() / 2, shadow.height() / 2)), 200, 4);
    // Half way across the shape's edge the shadow is about half as dark.
    const int edge = int(margin);
    EXPECT_NEAR(qAlpha(shadow.pixel(edge, shadow.height() / 2)), 100, 30);
}

// A large card's shadow is drawn from a small one stretched along its sides: it looks as the large
// one rendered whole would, at every size and pixel ratio.
TEST(ShadowTest, ALargeShadowIsDrawnAsItWouldBeRenderedWhole) {
    struct Case {
        QSizeF size;
        qreal radius;
        qreal blur;
        qreal ratio;
    };
    for (const Case& shape : {Case{{690, 437}, 16, 28, 1}, Case{{300, 900}, 12, 18, 2},
                              Case{{690, 120}, 16, 28, 1.5}, Case{{150, 40}, 8, 28, 1}}) {
        const qreal margin = shadowMargin(shape.blur);
        const QColor color(10, 20, 30, 120);
        const QImage whole =
            renderRoundedRectShadow(shape.size, shape.radius, color, shape.blur, shape.ratio);
        // Same pixels and ratio as the whole one, and the card is placed a margin in from the
        // corner, where the whole image has it, so the two compare pixel by pixel.
        QImage drawn(whole.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(shape.ratio);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            drawRoundedRectShadow(painter, QRectF(QPointF(margin, margin), shape.size), shape.radius, color,
                                  shape.blur, QPointF());
        }
        // The largest difference in alpha, out of 255, at any pixel.
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(whole.pixel(x, y)) - qAlpha(drawn.pixel(x, y))));
        }
        EXPECT_LE(worst, 3) << shape.size.width() << "x" << shape.size.height() << " at " << shape.ratio;
    }
}

TEST(SymbolRegistryTest, EveryNameTheInterfaceUsesHasAnImage) {
    for (const QString& name : SymbolNames::all())
        EXPECT_TRUE(SymbolRegistry::contains(name)) << name.toStdString();
    EXPECT_FALSE(SymbolRegistry::contains(u"no.such.symbol"));
}

TEST(SymbolRegistryTest, SymbolsAreTintedInTheColourTheyAreDrawnIn) {
    for (const char16_t* name :
         {u"terminal.fill", u"clock.badge.checkmark", u"curlybraces.square.fill", u"tag"}) {
        const QImage image =
            SymbolRegistry::image(QStringView(name), 32, SymbolWeight::bold, QColor(200, 30, 60), 1);
        ASSERT_FALSE(image.isNull()) << QString::fromUtf16(name).toStdString();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Partly transparent edge pixels may round their colour, so only solid ones are
                // compared; the count below keeps an image without any from passing unseen.
                if (pixel.alpha() == 255) {
                    ++opaque;
                    EXPECT_EQ(pixel.rgb(), QColor(200, 30, 60).rgb());
                }
            }
        }
        EXPECT_GT(opaque, 40) << QString::fromUtf16(name).toStdString();
    }
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    EXPECT_FALSE(SymbolRegistry::paint(painter, QRectF(0, 0, 40, 40), u"no.such.symbol",
                                       SymbolWeight::regular, Qt::red));
}

TEST(SymbolRegistryTest, ASymbolWhoseImageIsMissingIsNoSymbol) {
    testing::TemporaryResources resources;
    // Only the regular image goes, so contains() has to look for the image and not just the name.
    // tag.fill does not depend on this file and stays.
    ASSERT_TRUE(resources.remove(u"symbols/regular/tag.svg"_qs));
    EXPECT_FALSE(SymbolRegistry::contains(u"tag"));
    EXPECT_TRUE(SymbolRegistry::contains(u"tag.fill"));
}

TEST(MotionSettingsTest, ASettingReplacesTheDesktopsAnswer) {
    // Both values are tried, so at least one of them differs from what the desktop says, whichever
    // that is.
    MotionSettings::setReduceMotion(false);
    EXPECT_FALSE(MotionSettings::reduceMotion());
    MotionSettings::setReduceMotion(true);
    EXPECT_TRUE(MotionSettings::reduceMotion());
}

} // namespace
} // namespace tavrine
