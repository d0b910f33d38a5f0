#pragma once

#include "ui/theme/ThemedSurfaceWidget.h"

namespace tavrine {

// The background of a small icon or text button.
void paintControlButtonBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme);

class ThemedControlButtonBackground : public ThemedSurfaceWidget {
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

} // namespace tavrine
