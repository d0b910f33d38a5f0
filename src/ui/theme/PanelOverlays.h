#pragma once

// The decorations laid over the panel background: the pixel-art trim strip, the medieval scroll
// edges with their rules and crest, and the two ambient overlays that move with time, candle glows
// for the medieval theme and falling petals for the sakura theme. Each covers the rectangle it is
// given. The ambient overlays are split into a still part (their sprites) and a moving part, so a
// host can keep the still part in a cached picture and redraw only what moves.

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <array>

class QPainter;

namespace tavrine {

// Seconds since 1 January 2001, 00:00 UTC, the reference the ambient motion is timed against.
double ambientClockSeconds();

void paintPixelRPGTrimOverlay(QPainter& painter, const QRectF& rect);
void paintMedievalScrollEdgeOverlay(QPainter& painter, const QRectF& rect);

// The glows' flicker at time t (seconds since the reference), between 0 and 1; 0.45 when still.
double medievalFlicker(double t, bool animated);
inline constexpr double stillMedievalFlicker = 0.45;
// The opacity of the glows' orange centre at a flicker value.
double medievalGlowOpacity(double flicker);
// Centres of the two glows in a panel rectangle.
std::array<QPointF, 2> medievalGlowCentres(const QRectF& rect);
void paintMedievalArchiveSprite(QPainter& painter, const QRectF& rect);
void paintMedievalArchiveGlows(QPainter& painter, const QRectF& rect, double flicker);

void paintSakuraBranchSprite(QPainter& painter, const QRectF& rect);

struct Petal {
    QPointF centre;
    double rotationDegrees = 0;
    bool pink = false; // the named pink at 0.3; otherwise a rose at 0.22

    friend bool operator==(const Petal&, const Petal&) = default;
};
inline constexpr int petalCount = 12;
// The twelve petals falling through `size` at time t; with `animated` false t counts as 0 and each
// petal rests at its phase position.
std::array<Petal, petalCount> fallingPetals(const QSizeF& size, double t, bool animated);
void paintFallingPetals(QPainter& painter, const QRectF& rect, double t, bool animated);

// Ambient frame rates: the glows redraw at most 24 times a second, the petals 30.
inline constexpr int medievalAmbientFramesPerSecond = 24;
inline constexpr int sakuraAmbientFramesPerSecond = 30;

} // namespace tavrine
