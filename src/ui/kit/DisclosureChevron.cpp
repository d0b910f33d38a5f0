/*
 * Keeps an angle between 0 and 90 degrees and paints a right-pointing symbol rotated by it.
 * setOpen either jumps to the target or starts the animation, whose value changes store the angle
 * and ask the owner to repaint.
 */
#include "ui/kit/DisclosureChevron.h"

#include "ui/theme/MotionSettings.h"
#include "ui/theme/SymbolRegistry.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace tavrine {
namespace {

constexpr int turnMilliseconds = 160;
constexpr qreal openAngle = 90;

} // namespace

DisclosureChevron::DisclosureChevron(QWidget* owner)
    : QObject(owner)
    , owner_(owner)
    , turn_(new QVariantAnimation(this)) {
    turn_->setDuration(turnMilliseconds);
    turn_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toReal();
        owner_->update();
    });
}

void DisclosureChevron::setOpen(bool open) {
    if (open == open_)
        return;
    open_ = open;
    // Stopped before the angle is touched, or a turn still running would overwrite the jump below.
    turn_->stop();
    const qreal target = open ? openAngle : 0;
    if (!owner_->isVisible() || MotionSettings::reduceMotion()) {
        angle_ = target;
        owner_->update();
        return;
    }
    // From where it is: a second click mid-turn turns it back.
    turn_->setStartValue(angle_);
    turn_->setEndValue(target);
    turn_->start();
}

void DisclosureChevron::paint(QPainter& painter, const QRectF& rect, qreal side, const QColor& color) const {
    painter.save();
    // The painter rotates about its origin, so the origin moves to the centre first and the
    // symbol's square is laid out evenly round it.
    painter.translate(rect.center());
    painter.rotate(angle_);
    SymbolRegistry::paint(painter, QRectF(-side / 2, -side / 2, side, side), u"chevron.right",
                          SymbolWeight::bold, color);
    painter.restore();
}

} // namespace tavrine
