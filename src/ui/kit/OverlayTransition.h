#pragma once

// The way an overlay of the search panel comes and goes: it enters growing from 0.975 of its size
// while fading in, and leaves shrinking to 0.985 while fading out, both about its centre. With
// motion reduced nothing animates.
//
// Two ways to run it. On a picture laid over the overlay (enter, leave), so the overlay's own
// widgets are never resized on the way; or on the overlay itself (playEntrance, dismiss), which is
// live throughout its entrance (it takes keys and clicks at once) and takes none on its way out,
// where it is drawn once and that picture shrinks and fades.

#include "core/appearance/AppearanceAnimation.h"

#include <QtGlobal>

class QWidget;

namespace tavrine::OverlayTransition {

inline constexpr qreal enterScale = 0.975;
inline constexpr qreal leaveScale = 0.985;
// The closing spring: the one the panel's Escape and the overlays' close controls animate with.
inline AppearanceAnimation closing() {
    return AppearanceAnimation::spring(0.16, 0.85);
}

// Call once the overlay is shown: hides its widgets under a growing, brightening picture of them
// until the animation ends, with the theme's animation. The picture is taken on the next turn of
// the event loop, when its host has given the overlay its place.
void enter(QWidget* overlay);

// Call while the overlay is still whole (from its destructor): leaves a shrinking, fading picture of
// it in its parent.
void leave(QWidget* overlay);

// The entrance drawn on the live overlay, with `curve`.
void playEntrance(QWidget* overlay, const AppearanceAnimation& curve);
// Takes the overlay off with the closing spring and deletes it at the end; it loses its name, input
// and focus at once.
void dismiss(QWidget* overlay);

} // namespace tavrine::OverlayTransition
