#pragma once

// A resolved badge as a pill 84 wide: its icon (or image) and its label in the badge colour, on the
// theme's badge background (a capsule, a terminal box, a heraldic shield, a pixel tile, a blueprint
// tag or a soft capsule). 24 high, 28 when the badge has an image.

#include "core/appearance/AppFontResolver.h"
#include "core/appearance/ResolvedBadge.h"
#include "ui/theme/ThemeScope.h"

#include <QWidget>

namespace tavrine {

inline constexpr qreal badgePillWidth = 84;
inline constexpr qreal badgePillSpacing = 5;

QSizeF badgePillSize(const ResolvedBadge& badge);

// The label's font: the preset's face, bold, 10 points; shrunk a point at a time down to 7 (0.7 of
// its size) while the label does not fit `width`.
QFont badgePillLabelFont(const QString& label, AppFontPreset fontPreset, qreal width);

// The badge's icon: its image fitted in 24 by 24 (tinted when it is a template) when the image
// loads, else its icon glyph at 12 points. Returns the width it takes.
qreal badgeIconWidth(const ResolvedBadge& badge);
void paintBadgeIcon(QPainter& painter, const QRectF& rect, const ResolvedBadge& badge, const QColor& color);

void paintBadgePillBackground(QPainter& painter, const QRectF& rect, AppThemePreset preset,
                              const ThemeContext& theme, const AppearanceColor& color);
// The icon's and the label's colour: the badge colour, deepened or lightened just enough to read
// on the theme's badge background over a row.
QColor badgePillForeground(const ResolvedBadge& badge, const ThemeContext& theme);
// The icon and the label, centred together, in `foreground` (badgePillForeground's).
void paintBadgePillContent(QPainter& painter, const QRectF& rect, const ResolvedBadge& badge,
                           AppFontPreset fontPreset, const QColor& foreground);
// The background, then the content.
void paintBadgePill(QPainter& painter, const QRectF& rect, const ResolvedBadge& badge,
                    AppFontPreset fontPreset, const ThemeContext& theme, const QColor& foreground);

class BadgePill : public QWidget {
    Q_OBJECT

public:
    BadgePill(const ResolvedBadge& badge, AppFontPreset fontPreset, QWidget* parent = nullptr);

    const ResolvedBadge& badge() const { return badge_; }
    void setBadge(const ResolvedBadge& badge);
    void setFontPreset(AppFontPreset fontPreset);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ResolvedBadge badge_;
    AppFontPreset fontPreset_;
};

} // namespace tavrine
