#pragma once

// Runs a theme's animation (a damped spring or an ease-out curve) on Qt's animation clock: a linear
// clock mapped through the curve, so a spring may overshoot its target on the way. With motion
// reduced every animation is instant.

#include "core/appearance/AppearanceAnimation.h"

#include <QVariantAnimation>

namespace tavrine {

// Milliseconds the animation runs; 0 when motion is reduced.
int animationDurationMs(const AppearanceAnimation& animation);

class ThemeAnimation : public QVariantAnimation {
    Q_OBJECT

public:
    explicit ThemeAnimation(QObject* parent = nullptr);

    // The curve and the duration it needs to come to rest.
    void setCurve(const AppearanceAnimation& animation);
    const AppearanceAnimation& curve() const { return curve_; }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    AppearanceAnimation curve_ = AppearanceAnimation::easeOut(0);
};

} // namespace tavrine
