/*
 * Two animations drive one paint: fade_ moves opacity_ and sweep_ moves phase_, and each asks for
 * a repaint as it ticks. Control comes in through setActive, which retargets the fade and starts
 * the sweep; the sweep stops and the widget hides once a fade-out has finished. With a zero theme
 * duration setActive applies that end state itself.
 */
#include "ui/panel/SearchProgressBar.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tavrine {

namespace {

constexpr qreal barOpacity = 0.55;
constexpr int sweepMilliseconds = 1100;
// The moving segment covers a third of the width.
constexpr qreal segmentFraction = 0.34;

} // namespace

SearchProgressBar::SearchProgressBar(QWidget* parent)
    : QWidget(parent)
    , fade_(new QVariantAnimation(this))
    , sweep_(new QVariantAnimation(this)) {
    setObjectName(u"searchProgress"_qs);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(barHeight);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toReal();
        update();
    });
    // Fires after a fade-in as well, hence the test of active_.
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (!active_) {
            sweep_->stop();
            hide();
        }
    });
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(sweepMilliseconds);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        phase_ = value.toReal();
        update();
    });
    hide();
}

void SearchProgressBar::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    const AppearanceAnimation curve = ThemeScope::context(this).tokens.animation;
    fade_->stop();
    // Starts from the current opacity, so a reversal halfway, say at 0.4, fades on from 0.4
    // without a jump.
    fade_->setStartValue(opacity_);
    fade_->setEndValue(active ? 1.0 : 0.0);
    fade_->setDuration(animationDurationMs(curve));
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    if (active) {
        show();
        raise();
        if (sweep_->state() != QAbstractAnimation::Running && animationDurationMs(curve) > 0)
            sweep_->start();
    }
    if (fade_->duration() == 0) {
        opacity_ = active ? 1 : 0;
        if (!active) {
            sweep_->stop();
            hide();
        }
        update();
        return;
    }
    fade_->start();
}

void SearchProgressBar::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0)
        return;
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor accent = withOpacity(theme.color(theme.tokens.accent), barOpacity * opacity_);
    painter.fillRect(rect(), withOpacity(accent, 0.25));
    const qreal segment = width() * segmentFraction;
    // At phase 0 the segment lies just left of the bar, at 1 just right of it: a width of 300
    // gives a segment of 102 and x from -102 to 300, with 99 at phase 0.5.
    const qreal x = -segment + phase_ * (width() + segment);
    painter.fillRect(QRectF(x, 0, segment, height()), accent);
}

} // namespace tavrine
