/*
 * Gives a short text a fixed small monospaced style and leaves measuring and painting to the
 * capsule label; the constructor and later changes take the same path.
 */
#include "ui/badges/InlineBadge.h"

#include "ui/theme/QtAppearance.h"

namespace tavrine {

CapsuleLabelStyle inlineBadgeStyle() {
    // The faint fill is the primary colour at 7 %, so it follows the theme, and there is no
    // border.
    return CapsuleLabelStyle{toQFont(FontDesign::monospaced, 10, FontWeight::bold),
                             QMarginsF(6, 2, 6, 2),
                             AppearanceColor::system(SystemColor::secondary),
                             AppearanceColor::system(SystemColor::primary, 0.07),
                             std::nullopt,
                             1};
}

InlineBadge::InlineBadge(const QString& text, QWidget* parent)
    : CapsuleLabel(parent) {
    setText(text);
}

void InlineBadge::setText(const QString& text) {
    setContent({}, text, inlineBadgeStyle());
}

} // namespace tavrine
