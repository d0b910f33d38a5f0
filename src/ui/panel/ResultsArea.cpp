#include "ui/panel/ResultsArea.h"

#include "ui/panel/EmptySearchView.h"
#include "ui/panel/ResultsList.h"
#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedArtworkRail.h"

#include <QVariantAnimation>

namespace tavrine {

ResultsArea::ResultsArea(QWidget* parent)
    : QWidget(parent)
    , list_(new ResultsList(this))
    , empty_(new EmptySearchView(this))
    , rail_(new ThemedArtworkRail(this))
    , swap_(new QVariantAnimation(this)) {
    setObjectName(u"resultsArea"_qs);
    rail_->setObjectName(u"artworkRail"_qs);
    rail_->setAttribute(Qt::WA_TransparentForMouseEvents);
    rail_->hide();
    list_->hide();
    // The empty state only tells; while it fades out over the list, clicks go through to the rows.
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    swap_->setStartValue(0.0);
    swap_->setEndValue(1.0);
    connect(swap_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!swapping_)
            return;
        const qreal progress = value.toReal();
        empty_->setOpacity(fadingOut_ ? 1 - progress : progress);
    });
    connect(swap_, &QVariantAnimation::finished, this, &ResultsArea::finishSwap);
}

void ResultsArea::setEmptyInput(const EmptySearchInput& input) {
    emptyInput_ = input;
    if (!showsList_)
        empty_->setInput(input);
}

void ResultsArea::showList(bool list, bool animated) {
    if (list == showsList_)
        return;
    showsList_ = list;
    if (!list)
        empty_->setInput(emptyInput_);
    swap_->stop();
    finishSwap();
    const AppearanceAnimation curve = ThemeScope::context(this).tokens.animation;
    const int duration = animated && isVisible() ? animationDurationMs(curve) : 0;
    // Only the empty state fades, in or out, over or under the list, which itself comes and goes at
    // once: a list under an opacity effect is drawn through an offscreen picture of all its rows on
    // every frame, and the rows of a keystroke's answer would wait for that. The empty state draws
    // its own opacity, so that a frame repaints only the rows under its words.
    list_->setVisible(list);
    empty_->show();
    empty_->raise();
    rail_->raise();
    if (duration == 0) {
        empty_->setVisible(!list);
        return;
    }
    empty_->setOpacity(list ? 1 : 0);
    swapping_ = true;
    fadingOut_ = list;
    swap_->setDuration(duration);
    swap_->setEasingCurve(QEasingCurve::OutCubic);
    swap_->start();
}

void ResultsArea::finishSwap() {
    if (!swapping_)
        return;
    swapping_ = false;
    empty_->setVisible(!showsList_);
    empty_->setOpacity(1);
}

void ResultsArea::setThemePreset(AppThemePreset preset) {
    preset_ = preset;
    list_->setThemePreset(preset);
    rail_->setVisible(preset == AppThemePreset::medievalScroll || preset == AppThemePreset::pixelArt);
    layOut();
}

void ResultsArea::layOut() {
    list_->setGeometry(rect());
    empty_->setGeometry(rect());
    const int railHeight = rail_->sizeHint().height();
    // The pixel rail stands on the bottom of the area, the medieval one hangs from its top.
    const int top = preset_ == AppThemePreset::pixelArt ? height() - railHeight : 0;
    rail_->setGeometry(0, top, width(), railHeight);
    rail_->raise();
}

void ResultsArea::resizeEvent(QResizeEvent* event) {
    layOut();
    QWidget::resizeEvent(event);
}

} // namespace tavrine
