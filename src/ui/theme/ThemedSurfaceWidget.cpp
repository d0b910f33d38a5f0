/*
 * Paints the subclass's surface over the whole widget, antialiased, looking the theme up at each
 * paint.
 */
#include "ui/theme/ThemedSurfaceWidget.h"

#include <QPainter>

namespace tavrine {

void ThemedSurfaceWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter, rect(), ThemeScope::context(this));
}

} // namespace tavrine
