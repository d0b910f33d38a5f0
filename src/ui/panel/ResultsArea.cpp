#include "ui/panel/ResultsArea.h"

#include "ui/panel/EmptySearchView.h"
#include "ui/panel/ResultsList.h"
#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedArtworkRail.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace tavrine {

namespace {

constexpr int pixelRailLift = 8;

} // namespace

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
    swap_->setStartValue(0.0);
    swap_->setEndValue(1.0);
    connect(swap_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal progress = value.toReal();
        if (incoming_)
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(incoming_->graphicsEffect()))
                effect->setOpacity(progress);
        if (outgoing_)
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(outgoing_->graphicsEffect()))
                effect->setOpacity(1 - progress);
    });
    connect(swap_, &QVariantAnimation::finished, this, &ResultsArea::finishSwap);
}

void ResultsArea::showList(bool list, bool animated) {
    if (list == showsList_)
        return;
    showsList_ = list;
    swap_->stop();
    finishSwap();
    QWidget* in = list ? static_cast<QWidget*>(list_) : empty_;
    QWidget* out = list ? static_cast<QWidget*>(empty_) : list_;
    const AppearanceAnimation curve = ThemeScope::context(this).tokens.animation;
    const int duration = animated && isVisible() ? animationDurationMs(curve) : 0;
    in->show();
    if (duration == 0) {
        out->hide();
        rail_->raise();
        return;
    }
    // The effects live only while the two fade; a list under an opacity effect paints through an
    // offscreen picture, which typing should not pay for.
    incoming_ = in;
    outgoing_ = out;
    auto* inEffect = new QGraphicsOpacityEffect(in);
    inEffect->setOpacity(0);
    in->setGraphicsEffect(inEffect);
    auto* outEffect = new QGraphicsOpacityEffect(out);
    out->setGraphicsEffect(outEffect);
    in->raise();
    rail_->raise();
    swap_->setDuration(duration);
    swap_->setEasingCurve(QEasingCurve::OutCubic);
    swap_->start();
}

void ResultsArea::finishSwap() {
    if (outgoing_) {
        outgoing_->hide();
        outgoing_->setGraphicsEffect(nullptr);
    }
    if (incoming_)
        incoming_->setGraphicsEffect(nullptr);
    incoming_ = outgoing_ = nullptr;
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
    // The pixel rail draws its picture 8 points above the bottom of its frame; the frame reaches
    // that far below the area so the scene stands on the footer with no strip of list beneath it.
    const int top = preset_ == AppThemePreset::pixelArt ? height() - railHeight + pixelRailLift : 0;
    rail_->setGeometry(0, top, width(), railHeight);
    rail_->raise();
}

void ResultsArea::resizeEvent(QResizeEvent* event) {
    layOut();
    QWidget::resizeEvent(event);
}

} // namespace tavrine
