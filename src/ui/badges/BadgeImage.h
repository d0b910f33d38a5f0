#pragma once

// Badge images (the shipped badge SVGs and the identity images in the library folder) rendered to
// fit a frame. A rendering is kept per file, modification time and size, so painting reads no file
// again until the file changes; a file that is missing or does not decode gives a null image and
// the badge draws its icon instead.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace tavrine::BadgeImage {

// The image scaled to fit a square of `side` points at the device pixel ratio, its aspect ratio
// kept; tinted in `tint` (its coverage only, as a template) when the tint is valid.
QImage render(const QString& path, qreal side, qreal devicePixelRatio, const QColor& tint = {});

// Whether the file decodes as an image (answered from the same cache).
bool loads(const QString& path);

// Draws it centred in `rect`, fitted; returns false when the image does not load.
bool paint(QPainter& painter, const QRectF& rect, const QString& path, const QColor& tint = {});

} // namespace tavrine::BadgeImage
