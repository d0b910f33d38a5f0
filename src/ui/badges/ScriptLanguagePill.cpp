/*
 * Looks up a language's symbol, display text and colour and shows them on a capsule label. One
 * colour serves both the text and, at 15 %, the fill, so the style needs nothing else but the
 * compact flag.
 */
#include "ui/badges/ScriptLanguagePill.h"

#include "core/appearance/ScriptLanguageStyle.h"
#include "ui/theme/QtAppearance.h"

namespace tavrine {

CapsuleLabelStyle scriptLanguagePillStyle(const AppearanceColor& color, bool compact) {
    return CapsuleLabelStyle{toQFont(FontDesign::rounded, compact ? 10 : 12, FontWeight::bold),
                             compact ? QMarginsF(6, 2, 6, 2) : QMarginsF(8, 4, 8, 4),
                             color,
                             color.opacity(0.15),
                             std::nullopt,
                             1};
}

ScriptLanguagePill::ScriptLanguagePill(const QString& language, bool compact, QWidget* parent)
    : CapsuleLabel(parent)
    , compact_(compact) {
    // Relies on the compact flag being set in the initialiser list already, since the style's font
    // size and padding are chosen from it.
    setLanguage(language);
}

void ScriptLanguagePill::setLanguage(const QString& language) {
    const ScriptLanguageStyle style = scriptLanguageStyle(language);
    setContent(style.icon, style.text, scriptLanguagePillStyle(style.color, compact_));
}

} // namespace tavrine
