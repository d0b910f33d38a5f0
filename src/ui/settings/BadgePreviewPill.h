#pragma once

// A behaviour badge as its settings row previews it: its image (14 by 14, tinted when it is a
// template) or its glyph at 11 points, then its label in the rounded face, all in the badge's colour,
// on a capsule of that colour.

#include "core/appearance/ResolvedBadge.h"

#include <QWidget>

namespace tavrine {

class BadgePreviewPill : public QWidget {
public:
    explicit BadgePreviewPill(const ResolvedBadge& badge = {}, QWidget* parent = nullptr);

    const ResolvedBadge& badge() const { return badge_; }
    void setBadge(const ResolvedBadge& badge);
    // Whether it draws the image (it loads) rather than the glyph.
    bool showsImage() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ResolvedBadge badge_;
};

} // namespace tavrine
