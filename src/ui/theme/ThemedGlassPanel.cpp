/*
 * Paints a rounded card from the theme's fill and stroke, and wraps it in a frame whose vertical
 * layout holds the content. The widget stores only the requested radius and limits it against the
 * current theme on each paint or query, so a theme change needs nothing recomputed here.
 */
#include "ui/theme/ThemedGlassPanel.h"

#include "ui/theme/Materials.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeGeometry.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrine {

void paintGlassPanel(QPainter& painter, const QRectF& rect, qreal requestedRadius,
                     const ThemeContext& theme) {
    const qreal radius = ThemeGeometry::glassPanelRadius(requestedRadius, theme.tokens);
    const QPainterPath shape = continuousRoundedRect(rect, radius);
    // The material goes under the row fill; painted after it, it would cover the theme's tint.
    if (theme.preset() == AppThemePreset::nativeGlass)
        painter.fillPath(shape, materialColor(Material::regular, theme.environment.scheme));
    painter.fillPath(shape, theme.color(theme.tokens.rowFill));
    strokeRoundedRect(painter, rect, radius, theme.color(theme.tokens.panelStroke),
                      StrokeStyle::inner(ThemeGeometry::glassPanelBorderWidth(theme.preset())));
}

ThemedGlassPanel::ThemedGlassPanel(qreal cornerRadius, QWidget* content, QWidget* parent)
    : QFrame(parent)
    , cornerRadius_(cornerRadius)
    , layout_(new QVBoxLayout(this)) {
    const int padding = int(ThemeGeometry::glassPanelPadding);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The alignment keeps the content at its preferred width instead of stretching it across the
    // panel. Adding it to the layout also makes the panel its parent.
    if (content)
        layout_->addWidget(content, 0, Qt::AlignLeft);
}

// Uses the same rule as the painting, so the value matches the corners on screen.
qreal ThemedGlassPanel::effectiveCornerRadius() const {
    return ThemeGeometry::glassPanelRadius(cornerRadius_, ThemeScope::context(this).tokens);
}

void ThemedGlassPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassPanel(painter, rect(), cornerRadius_, ThemeScope::context(this));
}

namespace GlassStyle {

ThemedGlassPanel* panel(qreal cornerRadius, QWidget* content, QWidget* parent) {
    return new ThemedGlassPanel(cornerRadius, content, parent);
}

} // namespace GlassStyle

} // namespace tavrine
