#pragma once

#include "ui/theme/ThemeScope.h"

#include <QWidget>

class QPainter;

namespace tavrine {

// A widget that paints a themed background behind its children.
class ThemedSurfaceWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) = 0;
};

} // namespace tavrine
