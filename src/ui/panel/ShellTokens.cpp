/*
 * Cuts a command line into classed words and maps each class to a theme colour. shellTokens yields
 * the tokens, shellTokensText joins them again, and shellTokenColor falls back to
 * shellHighlightTextColor for words without a colour of their own. The functions share no changing
 * state, so they can be called in any order.
 */
#include "ui/panel/ShellTokens.h"

#include <QStringList>

namespace tavrine {

namespace {

bool isOperator(const QString& word) {
    static const QStringList operators{u"|"_qs, u">"_qs, u">>"_qs, u"<"_qs, u"&&"_qs, u"||"_qs, u";"_qs};
    return operators.contains(word);
}

// The desktop's dark-theme greys of the command line, as calibrated whites.
const AppearanceColor grey092 = AppearanceColor::rgb(0.92, 0.92, 0.92);
const AppearanceColor rose = AppearanceColor::rgb(0.28, 0.08, 0.16);

} // namespace

std::vector<ShellToken> shellTokens(const QString& command) {
    std::vector<ShellToken> tokens;
    bool sawCommand = false;
    // Empty parts are skipped, so piece.front() below has a character to read.
    for (const QString& piece : command.split(u' ', Qt::SkipEmptyParts)) {
        ShellTokenKind kind;
        const QChar first = piece.front();
        // The first test that fits wins, so the order matters: -I/usr/include is a flag though it
        // holds a slash, and "a/b" in quotes is a string. An operator must be the whole word:
        // 2>/dev/null is a path.
        if (isOperator(piece)) {
            kind = ShellTokenKind::operatorToken;
        } else if (first == u'-') {
            kind = ShellTokenKind::flag;
        } else if (first == u'"' || first == u'\'') {
            kind = ShellTokenKind::string;
        } else if (piece.contains(u'/') || first == u'.' || first == u'~') {
            kind = ShellTokenKind::path;
        } else {
            // Only this branch sets sawCommand. The line git -m "fix bug" | less gives command,
            // flag, string, plain, operator, plain; in ./run build the first word is a path, so
            // build becomes the command.
            kind = sawCommand ? ShellTokenKind::plain : ShellTokenKind::command;
            sawCommand = true;
        }
        tokens.push_back({piece, kind});
    }
    return tokens;
}

// Runs of spaces do not survive the round trip: "ls   -l" comes back as "ls -l".
QString shellTokensText(const std::vector<ShellToken>& tokens) {
    QString text;
    for (const ShellToken& token : tokens) {
        if (!text.isEmpty())
            text += u' ';
        text += token.text;
    }
    return text;
}

AppearanceColor shellTokenColor(ShellTokenKind kind, AppThemePreset preset) {
    // Comes before the switch, so this theme draws every class in white.
    if (preset == AppThemePreset::pixelArt)
        return AppearanceColor::white();
    switch (kind) {
    case ShellTokenKind::command:
        return AppearanceColor::system(SystemColor::green);
    case ShellTokenKind::flag:
        return AppearanceColor::system(SystemColor::cyan);
    case ShellTokenKind::path:
        return AppearanceColor::system(SystemColor::blue);
    case ShellTokenKind::string:
        return AppearanceColor::system(SystemColor::orange);
    case ShellTokenKind::operatorToken:
        return AppearanceColor::system(SystemColor::pink);
    case ShellTokenKind::plain:
        break;
    }
    return shellHighlightTextColor(preset);
}

AppearanceColor shellHighlightTextColor(AppThemePreset preset) {
    switch (preset) {
    case AppThemePreset::nativeGlass:
        return AppearanceColor::system(SystemColor::primary);
    case AppThemePreset::sakuraArchive:
        return rose;
    case AppThemePreset::terminalAscii:
    case AppThemePreset::medievalScroll:
    case AppThemePreset::pixelArt:
    case AppThemePreset::blueprintLab:
        break;
    }
    return grey092;
}

std::optional<QString> commandPrefix(AppThemePreset preset) {
    switch (preset) {
    case AppThemePreset::nativeGlass:
        return std::nullopt;
    case AppThemePreset::terminalAscii:
    case AppThemePreset::pixelArt:
        return u">"_qs;
    case AppThemePreset::medievalScroll:
    case AppThemePreset::sakuraArchive:
        return QStringLiteral("\u203A");
    case AppThemePreset::blueprintLab:
        return QStringLiteral("\u2301");
    }
    return std::nullopt;
}

AppearanceColor commandPrefixColor(AppThemePreset preset, const AppearanceColor& accent) {
    switch (preset) {
    case AppThemePreset::pixelArt:
        return AppearanceColor::white();
    case AppThemePreset::medievalScroll:
        return AppearanceColor::rgb(0.95, 0.70, 0.30);
    // Also serves nativeGlass, which has no prefix to colour.
    default:
        return accent;
    }
}

} // namespace tavrine
