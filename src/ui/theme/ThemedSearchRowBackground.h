#pragma once

#include "ui/theme/ThemedSurfaceWidget.h"

namespace tavrine {

// The background of one result row: the row fill, a per-theme sheen, the row border.
void paintSearchRowBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme);

class ThemedSearchRowBackground : public ThemedSurfaceWidget {
    Q_OBJECT
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

} // namespace tavrine
