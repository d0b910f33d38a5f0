/*
 * Maps a status and its emphasis to a capsule label's content and style. The base class measures
 * and paints it, but asks back for the surface under the capsule when it makes the text readable.
 */
#include "ui/badges/StatusPill.h"

#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"

namespace tavrine {

CapsuleLabelStyle statusPillStyle(bool emphasized) {
    const AppearanceColor orange = AppearanceColor::system(SystemColor::orange);
    // The caption text style (10 points) at semibold weight.
    return CapsuleLabelStyle{toQFont(FontDesign::standard, 10, FontWeight::semibold),
                             QMarginsF(8, 5, 8, 5),
                             emphasized ? orange : AppearanceColor::system(SystemColor::secondary),
                             emphasized ? orange.opacity(0.09)
                                        : AppearanceColor::system(SystemColor::primary, 0.09),
                             std::nullopt,
                             1};
}

StatusPill::StatusPill(const QString& icon, const QString& text, bool emphasized, QWidget* parent)
    : CapsuleLabel(parent) {
    setStatus(icon, text, emphasized);
}

// The emphasis is stored for its accessor only; the look comes from the style built here, so both
// are set together.
void StatusPill::setStatus(const QString& icon, const QString& text, bool emphasized) {
    emphasized_ = emphasized;
    setContent(icon, text, statusPillStyle(emphasized));
}

// Text colour is checked against the fill laid over this surface, so a wrong one here could leave
// the text hard to read.
QColor StatusPill::backing(const ThemeContext& theme) const {
    return textBacking(theme, Backing::panel);
}

} // namespace tavrine
