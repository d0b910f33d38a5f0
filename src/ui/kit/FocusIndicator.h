#pragma once

// The ring a control draws round itself while it holds the keyboard focus: one per control, inside
// its own outline (the theme's corner radius on a button, a circle on a swatch), in the theme's accent
// moved in lightness until it reads on what lies under the ring: the control's fill over what the
// control itself lies on (a card, a command capsule).

#include "ui/theme/ThemeScope.h"

#include <QColor>

class QPainterPath;
class QPainter;
class QRectF;

namespace tavrine {

inline constexpr qreal focusRingWidth = 2;

// The ring's colour over `fill` (the control's own fill; transparent for none) lying on `backing`
// (opaque; the theme's cards and rows when invalid).
QColor focusRingColor(const ThemeContext& theme, const QColor& fill = Qt::transparent,
                      const QColor& backing = QColor());

// A ring of `focusRingWidth` inside `bounds`, rounded by `radius`.
void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, const ThemeContext& theme,
                    const QColor& fill = Qt::transparent, const QColor& backing = QColor());
// A ring along `outline`, centred on it.
void paintFocusRing(QPainter& painter, const QPainterPath& outline, const ThemeContext& theme,
                    const QColor& fill = Qt::transparent, const QColor& backing = QColor());

// The corner radius of a control `height` high drawn with the theme's control radius (999 makes a
// capsule; pixelArt, terminalAscii and blueprintLab have square-ish controls).
qreal controlRadius(const ThemeContext& theme, qreal height);

// Rings `control` (a text field, a text view: a widget the desktop's style draws) while it has the focus,
// on a layer over it that takes no input.
void ringWhileFocused(QWidget* control, qreal radius);

} // namespace tavrine
