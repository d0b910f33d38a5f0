#pragma once

// The ring a control draws round itself while it holds the keyboard focus. It has to be seen where it is
// drawn: against the surface round the control and against the control's own fill (a filled default
// button is the accent colour itself), each by 3:1. The theme's accent where that holds, else a shade of
// it, else the text colour that does.

#include "ui/theme/ThemeScope.h"

#include <QColor>

class QPainterPath;
class QPainter;
class QRectF;

namespace tavrine {

inline constexpr qreal focusRingWidth = 2;
// The contrast a ring keeps with what it is drawn over: that of a control's boundary.
inline constexpr double focusRingContrast = 3.0;

// `fill` is the control's fill under the ring (composited over the theme's surface); none for a
// control drawn on the surface itself.
QColor focusRingColor(const ThemeContext& theme, const QColor& fill = Qt::transparent);

// A ring of `focusRingWidth` inside `bounds`, rounded by `radius`.
void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, const ThemeContext& theme,
                    const QColor& fill = Qt::transparent);
void paintFocusRing(QPainter& painter, const QPainterPath& outline, const ThemeContext& theme,
                    const QColor& fill = Qt::transparent);

// Rings `control` (a text field, a text view: a widget the desktop's style draws) while it has the focus,
// on a layer over it that takes no input.
void ringWhileFocused(QWidget* control, qreal radius);

} // namespace tavrine
