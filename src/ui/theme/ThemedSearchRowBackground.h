#pragma once

#include "ui/theme/ThemedSurfaceWidget.h"

namespace tavrine {

// The background of one result row: the row fill, a per-theme sheen, the row border.
void paintSearchRowBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme);
// How far from its top and bottom a row's background differs from row to row of pixels, when every
// row between is alike at any height (a plain fill and stroke); 0 when gradients or patterns make
// the whole height matter.
qreal searchRowBackgroundCap(const ThemeContext& theme);

class ThemedSearchRowBackground : public ThemedSurfaceWidget {
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

} // namespace tavrine
