// The shared controls on their own: how the disclosure chevron turns, and the metric pill in both looks.

#include "ui/kit/Disclosure.h"
#include "ui/kit/DisclosureChevron.h"
#include "ui/kit/FilledBox.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/MetricPill.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/MotionSettings.h"
#include "ui/theme/UiTestSupport.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tavrine {
namespace {

bool turnsTo(const DisclosureChevron& chevron, qreal angle) {
    return QTest::qWaitFor([&] { return chevron.angle() == angle; });
}

// However the button is opened (clicked, or set by its row with its signals blocked so the row does
// not open twice), the chevron follows: on screen it turns, off screen it is there at once.
TEST(DisclosureTest, TheChevronFollowsTheButtonHoweverItIsSet) {
    struct Case {
        const char* name;
        std::function<void(Disclosure&, bool)> set;
    };
    const Case cases[] = {
        {"clicked",
         [](Disclosure& button, bool open) {
             if (button.isChecked() != open)
                 button.click();
         }},
        {"set quietly",
         [](Disclosure& button, bool open) {
             const QSignalBlocker quiet(&button);
             button.setChecked(open);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Disclosure hidden;
        c.set(hidden, true);
        EXPECT_TRUE(hidden.chevron().isOpen());
        EXPECT_EQ(hidden.chevron().angle(), 90) << "off screen there is no turn to wait for";

        Disclosure shown;
        shown.show();
        c.set(shown, true);
        EXPECT_TRUE(shown.chevron().isOpen());
        EXPECT_LT(shown.chevron().angle(), 90) << "on screen it turns";
        EXPECT_TRUE(turnsTo(shown.chevron(), 90));
        c.set(shown, false);
        EXPECT_FALSE(shown.chevron().isOpen());
        EXPECT_TRUE(turnsTo(shown.chevron(), 0));
    }
}

// With less motion asked for, it is open the moment it is opened, on screen too.
TEST(DisclosureTest, LessMotionOpensItAtOnce) {
    MotionSettings::setReduceMotion(true);
    Disclosure shown;
    shown.show();
    shown.click();
    const qreal angle = shown.chevron().angle();
    MotionSettings::setReduceMotion(false);
    EXPECT_EQ(angle, 90);
}

// Closed again halfway, it turns back from where it is instead of snapping open first.
TEST(DisclosureTest, ClosedMidTurnItTurnsBackFromWhereItIs) {
    QWidget owner;
    owner.show();
    auto* chevron = new DisclosureChevron(&owner);
    chevron->setOpen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chevron->angle() > 20; }));
    const qreal reached = chevron->angle();
    chevron->setOpen(false);
    qreal highest = chevron->angle();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        highest = std::max(highest, chevron->angle());
        return chevron->angle() == 0;
    }));
    EXPECT_EQ(highest, reached) << "it went on opening, or jumped, after it was closed";
}

// Both looks read the same text, singular or plural as the caller picks it; the chip is the smaller
// capsule; a longer number widens the pill in its row instead of being cut.
TEST(MetricPillTest, ReadsItsCountAndWidensForALongerNumber) {
    for (const MetricPill::Look look : {MetricPill::Look::pill, MetricPill::Look::chip}) {
        SCOPED_TRACE(look == MetricPill::Look::pill ? "pill" : "chip");
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* metric = new MetricPill(u"tray.full"_qs, u"items"_qs, look);
        layout->addWidget(metric);
        layout->addStretch();
        row.resize(400, 60);
        metric->setCount(1, u"item"_qs);
        row.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(metric->text(), u"1 item"_qs);
        EXPECT_EQ(metric->accessibleName(), u"1 item"_qs);
        const int narrow = metric->width();

        metric->setCount(120345, u"items"_qs);
        EXPECT_EQ(metric->text(), u"120345 items"_qs);
        EXPECT_TRUE(QTest::qWaitFor([&] { return metric->width() == metric->sizeHint().width(); }));
        EXPECT_GT(metric->width(), narrow);
    }

    MetricPill pill(u"tray.full"_qs, u"items"_qs, MetricPill::Look::pill);
    MetricPill chip(u"tray.full"_qs, u"items"_qs, MetricPill::Look::chip);
    pill.setCount(3, u"items"_qs);
    chip.setCount(3, u"items"_qs);
    EXPECT_LT(chip.sizeHint().width(), pill.sizeHint().width());
    EXPECT_LT(chip.sizeHint().height(), pill.sizeHint().height());
}

// The chip is a caption label with its symbol on a faint capsule, pixel for pixel: the symbol, the gap
// before the text, the text's baseline and the chip's width are the label's, so the overview's row
// does not move when its chips change.
TEST(MetricPillTest, TheChipDrawsAsACaptionLabelOnACapsule) {
    struct Case {
        const char* name;
        AppThemePreset preset;
        ColorScheme scheme;
        std::int64_t count;
        const char16_t* noun;
    };
    const Case cases[] = {
        {"native light, none installed", AppThemePreset::nativeGlass, ColorScheme::light, 0, u"installed"},
        {"native dark, one automation", AppThemePreset::nativeGlass, ColorScheme::dark, 1, u"automation"},
        {"terminal dark, many running", AppThemePreset::terminalAscii, ColorScheme::dark, 120345, u"running"},
        {"pixel light, none installed", AppThemePreset::pixelArt, ColorScheme::light, 0, u"installed"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QString noun = QString::fromUtf16(each.noun);
        auto* chip = new MetricPill(u"puzzlepiece.extension"_qs, noun, MetricPill::Look::chip);
        chip->setCount(each.count, noun);
        auto* label = new TextLabel(u"puzzlepiece.extension"_qs, QString::number(each.count) + u' ' + noun,
                                    Fonts::caption(), AppearanceColor::system(SystemColor::secondary));
        auto* capsule = new FilledBox(AppearanceColor::system(SystemColor::primary, 0.06), 999, 0);
        capsule->contentLayout()->setContentsMargins(8, 5, 8, 5);
        capsule->contentLayout()->addWidget(label);

        testing::ScopedFrame chipFrame(each.preset, each.scheme);
        testing::ScopedFrame labelFrame(each.preset, each.scheme);
        const QImage drawn = chipFrame.render(chip);
        const QImage expected = labelFrame.render(capsule);
        ASSERT_EQ(drawn.size(), expected.size());
        EXPECT_TRUE(drawn == expected);
    }
}

} // namespace
} // namespace tavrine
