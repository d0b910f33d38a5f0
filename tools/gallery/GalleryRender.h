#pragma once

// How the gallery pictures a view: in a frame that carries the theme's scope, on the theme's panel
// background, over a desktop-like gradient, once its layout has settled.

#include "Gallery.h"

#include <QImage>

#include <memory>

class QPainter;

namespace tavrine::gallery {

// The frame with the view in it, shown off screen at the view's size once its layout has settled.
std::unique_ptr<QWidget> frameView(const GalleryView& view, const GalleryContext& context);

// Paints a desktop, then the frame over it, at the painter's scale.
void paintFrame(QWidget& frame, QPainter& painter, ColorScheme scheme);

// The view's picture, at twice its size.
QImage renderView(const GalleryView& view, const GalleryContext& context);

// Turns the event loop once, then delivers the posted events (layout requests, queued calls) round by
// round until no widget of `window` has moved or changed its size for two rounds in a row, or for at
// most `maxRounds` rounds. A layout can take several rounds to settle: a list filled by a queued call
// asks its parents for its height only once its rows are in, and they lay themselves out again.
void settleLayout(QWidget* window, int maxRounds = 200);

} // namespace tavrine::gallery
