/*
 * Paints the panel backgrounds and result rows into images and measures them: what they cover, how
 * well text reads on them, and what moves. The parameterised tests build a theme context from a
 * preset and a scheme, paint with it and compare samples with the text colour of the readable
 * palette. The remaining tests look at motion, either through the widget's ambient state or by
 * passing a time straight to the painting code. The reduced-motion switch is shared by the
 * process, so the widget test sets it before its first step.
 */
#include "ui/theme/Legibility.h"
#include "ui/theme/MotionSettings.h"
#include "ui/theme/PanelOverlays.h"
#include "ui/theme/ReadableColorScheme.h"
#include "ui/theme/ThemedPanelBackground.h"
#include "ui/theme/ThemedSearchRowBackground.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "support/TableRows.h"
#include "ui/theme/UiTestSupport.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

struct ThemeAndScheme {
    AppThemePreset preset;
    ColorScheme scheme;
};

void PrintTo(const ThemeAndScheme& c, std::ostream* out) {
    tavrine::testing::printFields(out, "preset", c.preset, "scheme", c.scheme);
}

// GoogleTest needs a unique name for each case, and nativeGlass is listed under both schemes, so
// the preset alone would not do.
std::string name(const ::testing::TestParamInfo<ThemeAndScheme>& info) {
    return rawValue(info.param.preset).toStdString() +
           (info.param.scheme == ColorScheme::dark ? "Dark" : "Light");
}

class PanelBackgroundTest : public ::testing::TestWithParam<ThemeAndScheme> {
protected:
    // The scheme goes through readableColorScheme first, so a theme can end up in another scheme
    // than the parameter asks for; code that needs the scheme asks the context, not the parameter.
    ThemeContext theme() const {
        ThemeContext context;
        context.tokens = AppThemeResolver::tokens(GetParam().preset);
        context.environment.scheme = readableColorScheme(GetParam().preset, GetParam().scheme);
        return context;
    }
};

// The whole panel is drawn (nothing left transparent, so the desktop never shows through a hole),
// and the scheme's text colour reads on it everywhere the content sits.
TEST_P(PanelBackgroundTest, CoversThePanelAndKeepsTextReadable) {
    const ThemeContext context = theme();
    const QSize size(480, 300);
    PanelBackgroundPainter background;
    QImage image = testing::paintImage(size, [&](QPainter& painter) {
        background.paint(painter, QRectF(QPoint(), size), context, 0, false);
    });
    // The most see-through theme still covers most of what lies behind it.
    EXPECT_EQ(testing::coverage(image, image.rect(), 150), 1.0);

    // Over the desktop (a middle grey either way), the palette's text colour keeps 4.5:1.
    QImage composed(size, QImage::Format_ARGB32_Premultiplied);
    composed.fill(context.dark() ? QColor(60, 60, 64) : QColor(200, 200, 204));
    // The unnamed painter ends with this statement, so the image is finished before its pixels are
    // read.
    QPainter(&composed).drawImage(0, 0, image);
    const QColor text = readablePalette(context.environment).color(QPalette::WindowText);
    // The highest contrast there is, white against black: (1 + 0.05) / 0.05 = 21. Samples can only
    // lower it.
    double worst = 21;
    // Where content sits: inside the panel's padding, clear of the rolled and trimmed edges.
    for (int y = 28; y < size.height() - 40; y += 23)
        for (int x = 28; x < size.width() - 28; x += 29)
            worst = std::min(worst, contrastRatio(text, composed.pixelColor(x, y)));
    EXPECT_GE(worst, 4.5);
}

// Text on a result row keeps the same contrast.
TEST_P(PanelBackgroundTest, RowsKeepTextReadable) {
    const ThemeContext context = theme();
    const QImage image = testing::paintImage(QSize(300, 60), [&](QPainter& painter) {
        // The row is painted over the colour that text is taken to stand on, so a see-through row
        // is measured with what lies behind it.
        painter.fillRect(QRect(0, 0, 300, 60), textBacking(context));
        paintSearchRowBackground(painter, QRectF(0, 0, 300, 60), context);
    });
    const QColor text = readablePalette(context.environment).color(QPalette::WindowText);
    EXPECT_GE(contrastRatio(text, image.pixelColor(150, 30)), 4.5);
}

INSTANTIATE_TEST_SUITE_P(EveryThemeBothSchemes, PanelBackgroundTest,
                         ::testing::Values(ThemeAndScheme{AppThemePreset::nativeGlass, ColorScheme::light},
                                           ThemeAndScheme{AppThemePreset::nativeGlass, ColorScheme::dark},
                                           ThemeAndScheme{AppThemePreset::terminalAscii, ColorScheme::light},
                                           ThemeAndScheme{AppThemePreset::medievalScroll, ColorScheme::dark},
                                           ThemeAndScheme{AppThemePreset::pixelArt, ColorScheme::dark},
                                           ThemeAndScheme{AppThemePreset::blueprintLab, ColorScheme::light},
                                           ThemeAndScheme{AppThemePreset::sakuraArchive, ColorScheme::dark}),
                         name);

TEST(ThemedPanelBackgroundTest, AmbientMotionRunsOnlyWhenAnimatedAndMotionIsNotReduced) {
    MotionSettings::setReduceMotion(false);
    testing::ScopedFrame frame(AppThemePreset::sakuraArchive);
    auto* background = new ThemedPanelBackground(true);
    frame.render(background, QSize(300, 200));
    EXPECT_TRUE(background->ambientRunning());
    background->setAnimated(false);
    EXPECT_FALSE(background->ambientRunning());
    // Animated again first, so that the reduced motion alone can be what stops it; the switch has
    // to reach a widget that is already running.
    background->setAnimated(true);
    MotionSettings::setReduceMotion(true);
    EXPECT_FALSE(background->ambientRunning());
    frame.scope->setPreset(AppThemePreset::blueprintLab);
    // Motion is allowed and the widget is still set to animate, so the theme is the one reason
    // left to stand still.
    MotionSettings::setReduceMotion(false);
    EXPECT_FALSE(background->ambientRunning()); // nothing moves under blueprintLab
    MotionSettings::setReduceMotion(true);
}

// Held still, the overlays are still drawn: the glows at their resting opacity, the petals at their
// phase positions.
TEST(ThemedPanelBackgroundTest, StillOverlaysAreStillDrawn) {
    ThemeContext sakura;
    sakura.tokens = AppThemeResolver::tokens(AppThemePreset::sakuraArchive);
    const QImage petals = testing::paintImage(QSize(500, 300), [&](QPainter& painter) {
        // The time of 99999 must not matter while the last argument is false: the petals are
        // looked for where fallingPetals puts them at time 0.
        paintPanelBackgroundMotion(painter, QRectF(0, 0, 500, 300), sakura, 99999, false);
    });
    const Petal second = fallingPetals(QSizeF(500, 300), 0, false)[1];
    EXPECT_GT(qAlpha(petals.pixel(second.centre.toPoint())), 20);

    ThemeContext medieval;
    medieval.tokens = AppThemeResolver::tokens(AppThemePreset::medievalScroll);
    const QImage glows = testing::paintImage(QSize(500, 300), [&](QPainter& painter) {
        paintPanelBackgroundMotion(painter, QRectF(0, 0, 500, 300), medieval, 99999, false);
    });
    const QPoint centre = medievalGlowCentres(QRectF(0, 0, 500, 300))[0].toPoint();
    // A resting opacity of 0.0825 is an alpha of about 21 out of 255; the tolerance lets 19 to 23
    // pass.
    EXPECT_NEAR(qAlpha(glows.pixel(centre)) / 255.0, 0.0825, 0.01);
}

TEST(ThemedPanelBackgroundTest, TheStillPictureIsKeptBetweenFrames) {
    ThemeContext sakura;
    sakura.tokens = AppThemeResolver::tokens(AppThemePreset::sakuraArchive);
    // One painter object for both frames, since what it keeps from the first is what the second is
    // to reuse.
    PanelBackgroundPainter background;
    const QImage first = testing::paintImage(QSize(200, 120), [&](QPainter& painter) {
        background.paint(painter, QRectF(0, 0, 200, 120), sakura, 1, true);
    });
    const QImage later = testing::paintImage(QSize(200, 120), [&](QPainter& painter) {
        background.paint(painter, QRectF(0, 0, 200, 120), sakura, 3, true);
    });
    // The petals moved; the still layers under them did not.
    EXPECT_NE(first, later);
    // Two pixels in from the left and bottom edges, a spot that has to stay clear of petals at
    // both times for this to hold.
    EXPECT_EQ(first.pixel(2, 118), later.pixel(2, 118));
}

} // namespace
} // namespace tavrine
