#include "ui/theme/ThemeAnimation.h"

#include "ui/theme/MotionSettings.h"

#include <cmath>

namespace tavrine {

int animationDurationMs(const AppearanceAnimation& animation) {
    if (MotionSettings::reduceMotion())
        return 0;
    return int(std::lround(animation.totalDuration() * 1000));
}

ThemeAnimation::ThemeAnimation(QObject* parent)
    : QVariantAnimation(parent) {
    setEasingCurve(QEasingCurve::Linear);
}

void ThemeAnimation::setCurve(const AppearanceAnimation& animation) {
    curve_ = animation;
    setDuration(animationDurationMs(animation));
}

QVariant ThemeAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
    // `progress` is the linear clock from 0 to 1 over the duration; the curve turns it into the
    // position between the two values.
    const double seconds = progress * duration() / 1000.0;
    const double position = progress >= 1 ? 1.0 : curve_.progress(seconds);
    return QVariantAnimation::interpolated(from, to, position);
}

} // namespace tavrine
