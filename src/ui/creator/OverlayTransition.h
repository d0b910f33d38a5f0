#pragma once

// The way an overlay of the search panel comes and goes: it enters growing from 0.975 of its size
// while fading in, and leaves shrinking to 0.985 while fading out, both about its centre, with the
// theme's animation. Each runs on a picture of the overlay laid over it, so the overlay's own
// widgets are never resized on the way. With motion reduced nothing animates.

#include <QWidget>

namespace tavrine::OverlayTransition {

inline constexpr qreal enterScale = 0.975;
inline constexpr qreal leaveScale = 0.985;

// Call once the overlay is shown: hides its widgets under a growing, brightening picture of them
// until the animation ends. The picture is taken on the next turn of the event loop, when its host
// has given the overlay its place.
void enter(QWidget* overlay);

// Call while the overlay is still whole (from its destructor): leaves a shrinking, fading picture of
// it in its parent.
void leave(QWidget* overlay);

} // namespace tavrine::OverlayTransition
