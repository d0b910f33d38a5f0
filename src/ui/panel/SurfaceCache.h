#pragma once

// Themed backgrounds drawn once per size and state and then copied: a row's or a capsule's
// surface strokes antialiased curves, which costs more than copying its pixels, and a typed
// character repaints every row.

#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QString>

#include <functional>

namespace tavrine {

// Draws `paint` into `rect` through a picture kept under `kind`, the rectangle's size, the painter's
// device pixel ratio, the theme and `state`.
void paintCachedSurface(QPainter& painter, const QRectF& rect, QStringView kind, const ThemeContext& theme,
                        int state, const std::function<void(QPainter&, const QRectF&)>& paint);

} // namespace tavrine
