#include "ui/theme/Legibility.h"

#include "core/appearance/Oklch.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/ReadableColorScheme.h"
#include "ui/theme/ThemedPanelBackground.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "ui/theme/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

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

SrgbColor plain(const QColor& color) {
    return SrgbColor{color.redF(), color.greenF(), color.blueF(), 1};
}

// Hue distance in OKLCH degrees, on the circle.
double hueDistance(const QColor& first, const QColor& second) {
    const double distance = std::abs(toOklch(plain(first)).hue - toOklch(plain(second)).hue);
    return std::min(distance, 360 - distance);
}

struct GivenColour {
    const char* name;
    QColor color;
    QColor backing;
    double minimum;
    enum Change { kept, darker, lighter } change;
};

void PrintTo(const GivenColour& c, std::ostream* out) {
    *out << c.name;
}

class LegibleOnTest : public ::testing::TestWithParam<GivenColour> {};

// A colour that reads is drawn as given; one that does not is made solid over its backing and moved in
// OKLCH lightness just past the aim, in its own hue.
TEST_P(LegibleOnTest, KeepsWhatReadsAndMovesWhatDoesNotInItsOwnHue) {
    const GivenColour given = GetParam();
    const QColor shown = legibleOn(given.color, given.backing, given.minimum);
    const QColor backing = composited(given.backing, Qt::white);
    const double ratio = shownContrast(shown, backing);
    EXPECT_GE(ratio, given.minimum) << qPrintable(shown.name());
    if (given.change == GivenColour::kept) {
        EXPECT_EQ(shown, given.color.alphaF() < 1 ? composited(given.color, backing) : given.color);
        return;
    }
    EXPECT_EQ(shown.alphaF(), 1.0);
    const QColor solid = composited(given.color, backing);
    EXPECT_EQ(toOklch(plain(shown)).lightness < toOklch(plain(solid)).lightness,
              given.change == GivenColour::darker);
    EXPECT_LT(ratio, given.minimum * 1.1) << "moved further than needed";
    if (toOklch(plain(solid)).chroma > 0.05) {
        EXPECT_LT(hueDistance(shown, solid), 3.0) << qPrintable(shown.name());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Colours, LegibleOnTest,
    ::testing::Values(
        GivenColour{"black on white", Qt::black, Qt::white, 4.5, GivenColour::kept},
        GivenColour{"half black on white", srgb(0, 0, 0, 0.6), Qt::white, 4.5, GivenColour::kept},
        GivenColour{"a quarter black on light grey", srgb(0, 0, 0, 0.26), srgb(0.9, 0.9, 0.9), 4.5,
                    GivenColour::darker},
        GivenColour{"the desktop's green on parchment", srgb(0.16, 0.8, 0.25), srgb(0.8, 0.61, 0.31), 4.5,
                    GivenColour::darker},
        GivenColour{"a pill's orange on its pale fill", QColor(0xB8, 0x6C, 0x02), QColor(0xF6, 0xE2, 0xC4),
                    4.5, GivenColour::darker},
        GivenColour{"red on the pixel theme's paper", QColor(0xF9, 0x23, 0x18), srgb(0.72, 0.5, 0.25), 4.5,
                    GivenColour::darker},
        GivenColour{"orange as a symbol needs less", QColor(0xff, 0x95, 0x00), Qt::white, symbolContrast,
                    GivenColour::darker},
        GivenColour{"blue on navy", srgb(0.0, 0.48, 1.0), srgb(0.06, 0.19, 0.32), 4.5, GivenColour::lighter},
        GivenColour{"dark red on dark grey", QColor(0x8b, 0x00, 0x00), QColor(0x1c, 0x1c, 0x1e), 4.5,
                    GivenColour::lighter},
        GivenColour{"faint white on a dark footer", srgb(1, 1, 1, 0.36), srgb(0.03, 0.1, 0.07), 4.5,
                    GivenColour::lighter},
        GivenColour{"a translucent backing is read over white", QColor(0x99, 0x99, 0x99), srgb(0, 0, 0, 0.05),
                    4.5, GivenColour::darker},
        GivenColour{"orange on a dark footer", srgb(1, 0.58, 0), srgb(0.2, 0.09, 0.03), 4.5,
                    GivenColour::kept}));

// Darkening by a mix toward black (or in HSL) drains an orange into brown; in OKLCH it keeps its
// chroma as far as sRGB has room for it at the lightness the contrast needs.
TEST(LegibleOn, KeepsMoreChromaThanAMixTowardBlack) {
    const QColor orange(0xB8, 0x6C, 0x02), backing(0xF6, 0xE2, 0xC4);
    const QColor shown = legibleOn(orange, backing);
    QColor mixed = orange;
    for (double amount = 0; shownContrast(mixed, backing) < bodyTextContrast; amount += 0.01)
        mixed = composited(withOpacity(Qt::black, amount), orange);
    EXPECT_GT(toOklch(plain(shown)).chroma, toOklch(plain(mixed)).chroma);
}

// Dark text on a fill darker than the theme (the pixel theme's navy button) crosses to the light side:
// it goes all the way, as white on such a fill, not to a grey just past the aim.
TEST(LegibleOn, TextThatMustCrossTheFillGoesToTheFarEnd) {
    const QColor shown = legibleOn(srgb(0, 0, 0, 0.85), srgb(0.035, 0.2, 0.48));
    EXPECT_GT(toOklch(plain(shown)).lightness, 0.97);
}

// The same colour asked twice is found once: the second answer is the kept one.
TEST(LegibleOn, AnswersTheSameQuestionTheSameWay) {
    const QColor first = legibleOn(QColor(0xF9, 0x23, 0x18), srgb(0.72, 0.5, 0.25));
    EXPECT_EQ(legibleOn(QColor(0xF9, 0x23, 0x18), srgb(0.72, 0.5, 0.25)), first);
}

struct FilledFaceRow {
    const char* name;
    QColor fill;
    bool whiteText;
    bool fillKept;
};

void PrintTo(const FilledFaceRow& row, std::ostream* out) {
    *out << row.name;
}

class FilledFaceTest : public ::testing::TestWithParam<FilledFaceRow> {};

TEST_P(FilledFaceTest, TextReadsOnTheFillAndTheFillKeepsItsHue) {
    const FilledFaceRow& row = GetParam();
    const FilledFace face = filledFace(row.fill);
    EXPECT_EQ(face.text == QColor(Qt::white), row.whiteText);
    EXPECT_EQ(face.fill == row.fill, row.fillKept) << qPrintable(face.fill.name());
    const double ratio = contrastRatio(face.text, face.fill);
    EXPECT_GE(ratio, bodyTextContrast);
    EXPECT_LT(hueDistance(face.fill, row.fill), 3.0);
    if (!row.fillKept) {
        // Deepened just enough: no further than a step or two past the threshold.
        EXPECT_LT(ratio, bodyTextContrast * 1.1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fills, FilledFaceTest,
    ::testing::Values(
        FilledFaceRow{"a deep blue keeps its fill under white text", QColor(0x00, 0x40, 0xdd), true, true},
        FilledFaceRow{"a bright green takes near-black text", QColor(0x34, 0xc7, 0x59), false, true},
        FilledFaceRow{"a bright orange takes near-black text", QColor(0xff, 0x95, 0x00), false, true},
        FilledFaceRow{"a mid blue is deepened under white text", QColor(0x0a, 0x84, 0xff), true, false}));

// Every named colour the themes draw text in reads on every theme's rows and cards, and keeps its hue.
TEST(LegibleOn, EveryNamedColourReadsOnEveryThemesRowsInItsOwnHue) {
    for (AppThemePreset preset : allAppThemePresets) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const ThemeContext theme = contextOf(preset, scheme);
            for (SystemColor named :
                 {SystemColor::red, SystemColor::orange, SystemColor::green, SystemColor::blue,
                  SystemColor::purple, SystemColor::pink, SystemColor::secondary}) {
                const QColor color = theme.system(named);
                const QColor shown = legibleOn(color, textBacking(theme));
                SCOPED_TRACE(rawValue(preset).toStdString() + " " + std::to_string(int(named)));
                EXPECT_GE(shownContrast(shown, textBacking(theme)), bodyTextContrast);
                if (toOklch(plain(color)).chroma > 0.05 && shown != color) {
                    EXPECT_LT(hueDistance(shown, color), 3.0) << qPrintable(shown.name());
                }
            }
        }
    }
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
        const QColor backing = textBacking(theme, Backing::panel);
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
