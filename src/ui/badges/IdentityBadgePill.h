#pragma once

// A saved identity badge as a small capsule in its colour: its image (14 by 14, in its own colours)
// or its icon glyph at 11 points, then its label. The choice variant makes it selectable for the
// entry creator, with a check mark and a ring while selected.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/IdentityBadgePreset.h"
#include "ui/badges/PickerButton.h"

#include <QWidget>

#include <optional>

namespace tavrine {

// The pill's colour: the badge's colour, else the secondary style.
AppearanceColor identityBadgeColor(const IdentityBadgePreset& badge);

QSizeF identityBadgePillSize(const IdentityBadgePreset& badge, const std::optional<QString>& imagePath);
// `color` tints the capsule; text and glyph are drawn in `foreground` (the colour kept readable).
void paintIdentityBadgePill(QPainter& painter, const QRectF& rect, const IdentityBadgePreset& badge,
                            const std::optional<QString>& imagePath, const QColor& color,
                            const QColor& foreground);

class IdentityBadgePill : public QWidget {
public:
    IdentityBadgePill(const IdentityBadgePreset& badge, const std::optional<QString>& imagePath,
                      QWidget* parent = nullptr);

    // Whether it draws the image (it loads) rather than the icon.
    bool showsImage() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IdentityBadgePreset badge_;
    std::optional<QString> imagePath_;
};

class IdentityBadgePillChoice : public PickerButton {
    Q_OBJECT

public:
    IdentityBadgePillChoice(const IdentityBadgePreset& badge, const std::optional<QString>& imagePath,
                            bool selected, QWidget* parent = nullptr);

    const IdentityBadgePreset& badge() const { return badge_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IdentityBadgePreset badge_;
    std::optional<QString> imagePath_;
    bool selected_;
};

} // namespace tavrine
