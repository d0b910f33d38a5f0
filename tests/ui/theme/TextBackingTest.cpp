#include "ui/theme/TextBacking.h"

#include "ui/theme/Contrast.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/ReadableColorScheme.h"
#include "ui/theme/ThemedPanelBackground.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "ui/theme/UiTestSupport.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

ThemeContext contextOf(AppThemePreset preset, ColorScheme scheme = ColorScheme::light) {
    ThemeContext context;
    context.tokens = AppThemeResolver::tokens(preset);
    context.environment.scheme = readableColorScheme(preset, scheme);
    return context;
}

double shownContrast(const QColor& text, const QColor& backing) {
    return contrastRatio(composited(text, backing), backing);
}

struct GivenColour {
    const char* name;
    QColor color;
    QColor backing;
    bool kept;
};

void PrintTo(const GivenColour& c, std::ostream* out) {
    *out << c.name;
}

class LegibleText : public ::testing::TestWithParam<GivenColour> {};

// A colour that reads is drawn as given; one that does not is made solid over its backing and moved
// in lightness just past 4.5:1, in its own hue.
TEST_P(LegibleText, KeepsWhatReadsAndMovesWhatDoesNot) {
    const GivenColour given = GetParam();
    const QColor shown = legibleTextOn(given.color, given.backing);
    EXPECT_GE(shownContrast(shown, given.backing), legibleTextContrast);
    if (given.kept) {
        EXPECT_EQ(shown, given.color);
        return;
    }
    EXPECT_EQ(shown.alphaF(), 1.0);
    EXPECT_LT(shownContrast(shown, given.backing), legibleTextContrast + 1) << "moved further than needed";
    if (given.color.hslSaturationF() > 0.2) {
        EXPECT_NEAR(shown.hslHueF(), given.color.hslHueF(), 0.02);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Colours, LegibleText,
    ::testing::Values(
        GivenColour{"black on white", Qt::black, Qt::white, true},
        GivenColour{"half black on white", srgb(0, 0, 0, 0.6), Qt::white, true},
        GivenColour{"a quarter black on light grey", srgb(0, 0, 0, 0.26), srgb(0.9, 0.9, 0.9), false},
        GivenColour{"the desktop's green on parchment", srgb(0.16, 0.8, 0.25), srgb(0.8, 0.61, 0.31), false},
        GivenColour{"blue on navy", srgb(0.0, 0.48, 1.0), srgb(0.06, 0.19, 0.32), false},
        GivenColour{"faint white on a dark footer", srgb(1, 1, 1, 0.36), srgb(0.03, 0.1, 0.07), false},
        GivenColour{"orange on a dark footer", srgb(1, 0.58, 0), srgb(0.2, 0.09, 0.03), true}));

// A fixed colour is the theme's own shade where that reads, else the desktop's colour where that
// does (orange on the paper themes' dark footers), else the theme's shade moved until it reads.
TEST(LegibleNamedText, PrefersTheThemesShadeThenTheDesktopsColour) {
    const AppearanceColor orange = AppearanceColor::system(SystemColor::orange);
    const AppearanceColor tertiary = AppearanceColor::system(SystemColor::tertiary);
    for (AppThemePreset preset : {AppThemePreset::medievalScroll, AppThemePreset::pixelArt}) {
        const ThemeContext theme = contextOf(preset);
        SCOPED_TRACE(rawValue(preset).toStdString());
        EXPECT_EQ(legibleTextOn(orange, rowBacking(theme), theme), theme.text(orange));
        const QColor footer = footerBacking(theme);
        EXPECT_LT(shownContrast(theme.text(orange), footer), 2.0);
        EXPECT_EQ(legibleTextOn(orange, footer, theme), theme.color(orange));
    }
    const ThemeContext glass = contextOf(AppThemePreset::nativeGlass);
    const QColor moved = legibleTextOn(tertiary, rowBacking(glass), glass);
    EXPECT_GE(shownContrast(moved, rowBacking(glass)), legibleTextContrast);
    EXPECT_EQ(moved.alphaF(), 1.0);
}

// Each look's panel backing lies among the faintest tenth of its background (as the gallery's check
// reads text): at most a tenth of the background is nearer the text's lightness than it is.
TEST(PanelBacking, LiesAmongTheFaintestTenthOfItsBackground) {
    for (AppThemePreset preset : allAppThemePresets) {
        if (preset == AppThemePreset::nativeGlass)
            continue; // glass shows the desktop behind it
        const ThemeContext theme = contextOf(preset);
        SCOPED_TRACE(rawValue(preset).toStdString());
        const QSize size(620, 380);
        PanelBackgroundPainter background;
        QImage image = testing::paintImage(size, [&](QPainter& painter) {
            painter.fillRect(QRect(QPoint(), size),
                             theme.dark() ? QColor(60, 60, 64) : QColor(200, 200, 204));
            background.paint(painter, QRectF(QPoint(), size), theme, 0, false);
        });
        const QColor backing = panelBacking(theme);
        const double limit = contrastRatio(backing, theme.dark() ? Qt::white : Qt::black);
        int beyond = 0, total = 0;
        // Where text sits: clear of the frame's edges and the artwork along the foot.
        for (int y = 40; y < size.height() - 90; y += 3) {
            for (int x = 40; x < size.width() - 40; x += 3) {
                const QColor pixel = image.pixelColor(x, y);
                beyond += contrastRatio(pixel, theme.dark() ? Qt::white : Qt::black) < limit ? 1 : 0;
                ++total;
            }
        }
        EXPECT_LE(beyond, total / 10);
    }
}

} // namespace
} // namespace tavrine
