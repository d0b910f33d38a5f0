#pragma once

// Pictures drawn once and then copied: antialiased shapes cost more than copying their pixels, and
// a typed character repaints every row with its capsules and badges.

#include "ui/theme/ThemeScope.h"

#include <QColor>
#include <QPainter>
#include <QString>

#include <functional>

namespace tavrine {

// What names a kept picture: its kind and every value that decides its pixels.
class PictureKey {
public:
    explicit PictureKey(QStringView kind);
    PictureKey& operator<<(QStringView text);
    PictureKey& operator<<(const QString& text) { return *this << QStringView(text); }
    PictureKey& operator<<(qint64 number);
    PictureKey& operator<<(double number);
    PictureKey& operator<<(const QColor& color);
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Draws `paint` into `rect` through a picture kept under `key` and the rectangle's size in pixels at
// the painter's scale. A missing picture is drawn by RasterFills::paintPicture: `paint` draws shapes
// and text only.
void paintCachedPicture(QPainter& painter, const QRectF& rect, const PictureKey& key,
                        const std::function<void(QPainter&, const QRectF&)>& paint);

// As paintCachedPicture, for a shape whose rows between its top and bottom `capHeight` points are
// alike at any height (a plain rounded rectangle): one picture of its two caps and one such row
// serves every height, so rows of many heights keep few pictures.
void paintCachedBandedPicture(QPainter& painter, const QRectF& rect, qreal capHeight, const PictureKey& key,
                              const std::function<void(QPainter&, const QRectF&)>& paint);

// A themed background of shapes, kept under `kind`, the theme and `state`; with a `capHeight`, kept
// banded (see paintCachedBandedPicture).
void paintCachedSurface(QPainter& painter, const QRectF& rect, QStringView kind, const ThemeContext& theme,
                        int state, const std::function<void(QPainter&, const QRectF&)>& paint,
                        qreal capHeight = 0);

} // namespace tavrine
