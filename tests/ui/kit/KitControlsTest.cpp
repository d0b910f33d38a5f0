// The shared controls on their own: how the disclosure chevron turns, and the metric pill in both looks.

#include "ui/kit/Disclosure.h"
#include "ui/kit/DisclosureChevron.h"
#include "ui/kit/MetricPill.h"
#include "ui/theme/MotionSettings.h"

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

} // namespace
} // namespace tavrine
