#pragma once

// Qt's raster engine cuts each large antialiased fill into parts for the global thread pool and waits
// for all of them, unless it already runs on one of that pool's threads. For a picture made of several
// fills, waking those threads for every fill costs far more than the fills: such a picture is better
// drawn on one pool thread in one go.

#include <QImage>
#include <QPainter>

#include <functional>

namespace tavrine::RasterFills {

// `paint` drawn, antialiased, into a transparent picture of `pixels` at `ratio`, on a thread of the
// global pool while the caller waits. `paint` draws shapes and text only: pixmaps belong to the main
// thread.
QImage paintPicture(QSize pixels, qreal ratio, const std::function<void(QPainter&)>& paint);

} // namespace tavrine::RasterFills
