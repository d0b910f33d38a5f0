#pragma once

#include "ui/theme/ThemedSurfaceWidget.h"

namespace tavrine {

// The background of the search field: clear under nativeGlass, the command fill otherwise, with the
// command-style border.
void paintSearchInputBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme);
// What the field's text lies on: its fill over the opaque `under`.
QColor searchInputBacking(const ThemeContext& theme, const QColor& under);

class ThemedSearchInputBackground : public ThemedSurfaceWidget {
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

} // namespace tavrine
