/*
 * Turns a script's language name into the text, symbol and colour of its pill. The name is trimmed
 * and lower-cased once, then compared with groups of aliases, so " TS " gives "TS" with the orange
 * curly braces.
 */
#include "core/appearance/ScriptLanguageStyle.h"

#include "core/text/Text.h"

namespace tavrine {

ScriptLanguageStyle scriptLanguageStyle(const QString& language) {
    const QString key = text::lower(text::trimmed(language));
    const auto style = [&](QString icon, SystemColor color) {
        return ScriptLanguageStyle{key.isEmpty() ? u"SCRIPT"_qs : text::upper(key), std::move(icon),
                                   AppearanceColor::system(color)};
    };
    const auto is = [&key](std::initializer_list<QStringView> names) {
        for (const QStringView name : names)
            if (key == name)
                return true;
        return false;
    };
    if (is({u"bash", u"sh", u"zsh", u"shell"}))
        return style(u"terminal"_qs, SystemColor::green);
    if (is({u"python", u"py"}))
        return style(u"chevron.left.forwardslash.chevron.right"_qs, SystemColor::yellow);
    if (is({u"javascript", u"js", u"typescript", u"ts"}))
        return style(u"curlybraces"_qs, SystemColor::orange);
    if (is({u"ruby"}))
        return style(u"diamond"_qs, SystemColor::red);
    // An unknown language keeps its own name as text. An empty one matches no alias, so it also
    // ends here, as "SCRIPT".
    return style(u"doc.plaintext"_qs, SystemColor::cyan);
}

} // namespace tavrine
