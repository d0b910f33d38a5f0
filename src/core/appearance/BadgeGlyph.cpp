/*
 * Sorts an icon string into lettering or symbol through a chain of tests on the trimmed text,
 * where the first match wins.
 */
#include "core/appearance/BadgeGlyph.h"

#include "core/appearance/SymbolNames.h"
#include "core/text/Graphemes.h"
#include "core/text/Text.h"

namespace tavrine::BadgeGlyph {

Kind kind(const QString& icon) {
    static constexpr QStringView textPrefix = u"text:";
    const QString trimmed = text::trimmed(icon);
    if (trimmed.isEmpty())
        return Kind::text(u"?"_qs);
    if (trimmed.startsWith(textPrefix)) {
        // The rest is lettering as it stands, blanks included.
        QString rest = trimmed.sliced(textPrefix.size());
        return Kind::text(rest.isEmpty() ? u"?"_qs : std::move(rest));
    }
    // Runs before the symbol lookup, so a name this short is lettering even if SymbolNames has it.
    if (text::Graphemes::count(trimmed) <= 2 && !trimmed.contains(u'.'))
        return Kind::text(trimmed);
    if (SymbolNames::contains(trimmed))
        return Kind::symbol(trimmed);
    return Kind::text(trimmed);
}

} // namespace tavrine::BadgeGlyph
