#pragma once

#include "ui/theme/ThemedSurfaceWidget.h"

namespace tavrine {

// The card of the detail and creator overlays: a material or the overlay fill, the theme's paper,
// the row border.
void paintOverlayChrome(QPainter& painter, const QRectF& rect, const ThemeContext& theme);

class ThemedOverlayChrome : public ThemedSurfaceWidget {
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

} // namespace tavrine
