#pragma once

// The themed card that groups content in the creator's sections and the settings panels: padded 14
// on every side, as wide as its host allows, content against the leading edge, on a rounded card
// filled and bordered by the theme. There is no liquid glass on this desktop, so nativeGlass shows a
// translucent material with the row fill over it.

#include "ui/theme/ThemeScope.h"

#include <QFrame>

class QVBoxLayout;

namespace tavrine {

void paintGlassPanel(QPainter& painter, const QRectF& rect, qreal requestedRadius, const ThemeContext& theme);

class ThemedGlassPanel : public QFrame {
public:
    // The panel takes `content` (which may be null, to fill contentLayout() later).
    explicit ThemedGlassPanel(qreal cornerRadius, QWidget* content = nullptr, QWidget* parent = nullptr);

    qreal requestedCornerRadius() const { return cornerRadius_; }
    // The radius it draws with under its current theme.
    qreal effectiveCornerRadius() const;
    QVBoxLayout* contentLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal cornerRadius_;
    QVBoxLayout* layout_;
};

namespace GlassStyle {

// Wraps content in a themed glass panel of the requested radius.
ThemedGlassPanel* panel(qreal cornerRadius, QWidget* content, QWidget* parent = nullptr);

} // namespace GlassStyle

} // namespace tavrine
