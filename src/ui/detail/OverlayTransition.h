#pragma once

// How the panel's overlays come and go: in, scaling up from 0.975 while fading in; out, scaling
// down to 0.985 while fading out, about their centre. The overlay is live throughout its entrance
// (it takes keys and clicks at once); on its way out it takes none and is deleted at the end. With
// motion reduced both are instant.

#include "core/appearance/AppearanceAnimation.h"

class QWidget;

namespace tavrine {

struct OverlayTransition {
    static constexpr double enterScale = 0.975;
    static constexpr double leaveScale = 0.985;
    // The closing spring: the one the panel's Escape and the overlays' close controls animate with.
    static AppearanceAnimation closing() { return AppearanceAnimation::spring(0.16, 0.85); }
};

void playOverlayEntrance(QWidget* overlay, const AppearanceAnimation& curve);
// Takes the overlay off with the closing spring; it loses its name, input and focus at once.
void dismissOverlay(QWidget* overlay);

} // namespace tavrine
