// The panel's window without a compositor: it takes the card's rounded shape, so nothing of the room
// around the card (which a compositor shows translucent) reaches the screen, and the card is opaque.

#include "ui/panel/PanelCard.h"
#include "ui/shell/FloatingSearchPanel.h"
#include "ui/theme/ThemeScope.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

constexpr int inset = 8;

// The panel's window with a card laid out as the panel's view lays it: inset from the window's edges.
struct ShapedPanel {
    FloatingSearchPanel panel;
    QWidget* content = nullptr;
    PanelCard* card = nullptr;

    ShapedPanel() {
        auto view = std::make_unique<QWidget>();
        content = view.get();
        card = new PanelCard(content);
        panel.setContent(std::move(view));
        card->setGeometry(
            QRect(QPoint(0, 0), FloatingSearchPanel::panelSize).adjusted(inset, inset, -inset, -inset));
    }
};

TEST(PanelWindowShapeTest, WithoutACompositorTheWindowShowsOnlyTheRoundedCard) {
    ShapedPanel shaped;
    EXPECT_TRUE(shaped.panel.mask().isEmpty()) << "a composited window keeps its whole area";

    shaped.card->setWindowComposited(false);
    const QRegion mask = shaped.panel.mask();
    EXPECT_EQ(mask, shaped.card->shape().translated(inset, inset));
    const int right = inset + shaped.card->width() - 1;
    const int bottom = inset + shaped.card->height() - 1;
    struct Point {
        const char* where;
        QPoint point;
        bool shown;
    };
    for (const Point& point : {
             Point{"the margin on the left", QPoint(2, 260), false},
             Point{"the margin above", QPoint(380, 3), false},
             Point{"the margin below, where the shadow falls", QPoint(380, 515), false},
             Point{"the card's top-left corner", QPoint(inset, inset), false},
             Point{"just inside the card's bottom-right corner box", QPoint(right - 1, bottom - 1), false},
             Point{"the card's left edge halfway down", QPoint(inset, 260), true},
             Point{"the card's right edge halfway down", QPoint(right, 260), true},
             Point{"the card's top edge in the middle", QPoint(380, inset), true},
             Point{"the card's middle", QPoint(380, 260), true},
         })
        EXPECT_EQ(mask.contains(point.point), point.shown) << point.where;

    shaped.card->setWindowComposited(true);
    EXPECT_TRUE(shaped.panel.mask().isEmpty())
        << "a compositor's return gives the window its whole area back";
}

TEST(PanelWindowShapeTest, TheShapeFollowsTheCardsPlaceAndTheThemesCorners) {
    ShapedPanel shaped;
    // A hidden widget hears of its new place only when it is shown.
    shaped.panel.show();
    shaped.card->setWindowComposited(false);
    const QRegion glass = shaped.panel.mask();

    shaped.card->setGeometry(20, 30, 600, 400);
    EXPECT_EQ(shaped.panel.mask(), shaped.card->shape().translated(20, 30));
    shaped.card->setGeometry(
        QRect(QPoint(0, 0), FloatingSearchPanel::panelSize).adjusted(inset, inset, -inset, -inset));
    EXPECT_EQ(shaped.panel.mask(), glass);

    // terminalAscii's corners are rounder by less than nativeGlass's: more of each corner is shown.
    ThemeScope::attach(shaped.content)->setPreset(AppThemePreset::terminalAscii);
    const QRegion terminal = shaped.panel.mask();
    EXPECT_EQ(terminal, shaped.card->shape().translated(inset, inset));
    EXPECT_GT(terminal.subtracted(glass).rectCount(), 0);
    EXPECT_TRUE(glass.subtracted(terminal).isEmpty());
}

TEST(PanelWindowShapeTest, WithoutACompositorTheTranslucentCardLiesOnAnOpaqueBase) {
    ShapedPanel shaped;
    // nativeGlass draws its card in a translucent material, which only a compositor blends.
    const auto middleAlpha = [&] {
        QImage image(shaped.card->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        shaped.card->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return qAlpha(image.pixel(image.width() / 2, image.height() / 2));
    };
    EXPECT_LT(middleAlpha(), 255);
    shaped.card->setWindowComposited(false);
    EXPECT_EQ(middleAlpha(), 255);
    shaped.card->setWindowComposited(true);
    EXPECT_LT(middleAlpha(), 255);
}

} // namespace
} // namespace tavrine
