/*
 * Measures two colour helpers by contrast ratio: filledFace, which gives a fill and a text colour
 * for a filled control, and legibleOn, which adjusts a foreground until it reaches a minimum ratio
 * on a surface. Both are driven by tables whose rows state the input and the kind of change
 * expected. The tests compute the ratio again from the returned colours, with a floor for
 * legibility and, where a colour had to change, a ceiling that stops it from moving too far.
 * hueDistance checks that a changed colour is still the same hue.
 */
#include "ui/kit/ReadableColors.h"

#include "ui/theme/Contrast.h"
#include "ui/theme/QtAppearance.h"

#include "ui/theme/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace tavrine {
namespace {

// Hues compared on the circle, in turns.
double hueDistance(const QColor& first, const QColor& second) {
    // Qt gives hues from 0 to 1, and -1 for a grey, so two greys come out at distance 0. Hues 0.98
    // and 0.02 differ by 0.96 here, and the next line turns that into the 0.04 between them across
    // red.
    const double distance = std::abs(first.toHsl().hslHueF() - second.toHsl().hslHueF());
    return std::min(distance, 1 - distance);
}

struct FilledFaceRow {
    const char* name;
    QColor fill;
    bool whiteText;
    bool fillKept;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name for a
// parameter instead of its raw bytes.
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
    EXPECT_GE(ratio, controlTextContrast);
    EXPECT_LT(hueDistance(face.fill, row.fill), 0.01);
    if (!row.fillKept) {
        // Deepened just enough: no further than a step or two past the threshold.
        EXPECT_LT(ratio, controlTextContrast * 1.1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fills, FilledFaceTest,
    ::testing::Values(
        FilledFaceRow{"a deep blue keeps its fill under white text", QColor(0x00, 0x40, 0xdd), true, true},
        FilledFaceRow{"a bright green takes near-black text", QColor(0x34, 0xc7, 0x59), false, true},
        FilledFaceRow{"a bright orange takes near-black text", QColor(0xff, 0x95, 0x00), false, true},
        FilledFaceRow{"a mid blue is deepened under white text", QColor(0x0a, 0x84, 0xff), true, false}));

struct LegibleRow {
    const char* name;
    QColor foreground;
    QColor surface;
    double minimum;
    enum Change { kept, moreOpaque, darker, lighter } change;
};

void PrintTo(const LegibleRow& row, std::ostream* out) {
    *out << row.name;
}

class LegibleOnTest : public ::testing::TestWithParam<LegibleRow> {};

TEST_P(LegibleOnTest, MovesTheColourJustEnoughToReachTheMinimum) {
    const LegibleRow& row = GetParam();
    const QColor shown = legibleOn(row.foreground, row.surface, row.minimum);
    // A translucent surface has no contrast of its own, so it is flattened over white first and
    // the shown colour is then laid over the result. Black at 0.05 becomes a grey of about 0.95,
    // and the ratio is taken against that.
    const QColor surface = composited(row.surface, Qt::white);
    const double ratio = contrastRatio(composited(shown, surface), surface);
    EXPECT_GE(ratio, row.minimum) << qPrintable(shown.name(QColor::HexArgb));
    switch (row.change) {
    case LegibleRow::kept:
        EXPECT_EQ(shown, row.foreground);
        break;
    case LegibleRow::moreOpaque:
        // The colour stays; only its opacity grows, and no more than needed.
        EXPECT_EQ(shown.rgb(), row.foreground.rgb());
        EXPECT_GT(shown.alphaF(), row.foreground.alphaF());
        EXPECT_LT(shown.alphaF(), 1);
        // With a minimum of 4.5 the ratio has to end between 4.5 and 4.95.
        EXPECT_LT(ratio, row.minimum * 1.1);
        break;
    case LegibleRow::darker:
    case LegibleRow::lighter:
        // One comparison serves both cases: it has to be true for darker and false for lighter.
        EXPECT_EQ(shown.lightnessF() < row.foreground.lightnessF(), row.change == LegibleRow::darker);
        EXPECT_LT(hueDistance(shown, row.foreground), 0.01);
        EXPECT_LT(ratio, row.minimum * 1.1);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Colours, LegibleOnTest,
    ::testing::Values(LegibleRow{"black on white is kept", QColor(Qt::black), QColor(Qt::white), 4.5,
                                 LegibleRow::kept},
                      LegibleRow{"a faint black on grey gains opacity, not darkness", srgb(0, 0, 0, 0.3),
                                 QColor(0x80, 0x80, 0x80), 4.5, LegibleRow::moreOpaque},
                      LegibleRow{"orange on white is darkened", QColor(0xff, 0x95, 0x00), QColor(Qt::white),
                                 4.5, LegibleRow::darker},
                      LegibleRow{"orange on white as a symbol needs less", QColor(0xff, 0x95, 0x00),
                                 QColor(Qt::white), legibleSymbolContrast, LegibleRow::darker},
                      LegibleRow{"dark red on dark grey is lightened", QColor(0x8b, 0x00, 0x00),
                                 QColor(0x1c, 0x1c, 0x1e), 4.5, LegibleRow::lighter},
                      LegibleRow{"a translucent surface is read over white", QColor(0x99, 0x99, 0x99),
                                 srgb(0, 0, 0, 0.05), 4.5, LegibleRow::darker}));

} // namespace
} // namespace tavrine
