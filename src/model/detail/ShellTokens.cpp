#include "model/detail/ShellTokens.h"

#include <QStringList>

#include <algorithm>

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
    for (const QString& piece : command.split(u' ', Qt::SkipEmptyParts)) {
        ShellTokenKind kind;
        const QChar first = piece.front();
        if (isOperator(piece)) {
            kind = ShellTokenKind::operatorToken;
        } else if (first == u'-') {
            kind = ShellTokenKind::flag;
        } else if (first == u'"' || first == u'\'') {
            kind = ShellTokenKind::string;
        } else if (piece.contains(u'/') || first == u'.' || first == u'~') {
            kind = ShellTokenKind::path;
        } else {
            kind = sawCommand ? ShellTokenKind::plain : ShellTokenKind::command;
            sawCommand = true;
        }
        tokens.push_back({piece, kind});
    }
    return tokens;
}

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

CommandLineText commandLineText(const QString& command, const SearchHighlight& highlight,
                                AppThemePreset preset) {
    const std::vector<ShellToken> tokens = shellTokens(command);
    const QString shown = shellTokensText(tokens);
    return commandLineText(
        tokens, shown.isEmpty() ? std::vector<text::TextRange>{} : highlight.matchRanges(shown), preset);
}

CommandLineText commandLineText(const std::vector<ShellToken>& tokens,
                                const std::vector<text::TextRange>& matched, AppThemePreset preset) {
    CommandLineText line;
    line.shown = shellTokensText(tokens);
    // Each word and each joining space, then cut where the matched ranges begin and end.
    struct Run {
        qsizetype start;
        qsizetype end;
        ShellTokenKind kind;
    };
    std::vector<Run> runs;
    qsizetype at = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0) {
            runs.push_back({at, at + 1, ShellTokenKind::plain});
            ++at;
        }
        runs.push_back({at, at + tokens[i].text.size(), tokens[i].kind});
        at += tokens[i].text.size();
    }
    const AppearanceColor highlighted = shellHighlightTextColor(preset);
    auto push = [&](qsizetype start, qsizetype end, ShellTokenKind kind, bool isMatched) {
        if (end <= start)
            return;
        CommandLineSpan span{start, end - start, kind, isMatched,
                             isMatched ? highlighted : shellTokenColor(kind, preset)};
        // Neighbouring runs drawn alike make one span.
        if (!line.spans.empty()) {
            CommandLineSpan& last = line.spans.back();
            if (last.start + last.length == start && last.kind == kind && last.matched == isMatched) {
                last.length += span.length;
                return;
            }
        }
        line.spans.push_back(span);
    };
    size_t range = 0;
    for (const Run& run : runs) {
        qsizetype from = run.start;
        while (from < run.end) {
            while (range < matched.size() && matched[range].upper <= from)
                ++range;
            if (range == matched.size() || matched[range].lower >= run.end) {
                push(from, run.end, run.kind, false);
                break;
            }
            const text::TextRange& match = matched[range];
            if (match.lower > from) {
                push(from, match.lower, run.kind, false);
                from = match.lower;
            }
            const qsizetype end = std::min(match.upper, run.end);
            push(from, end, run.kind, true);
            from = end;
        }
    }
    return line;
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
    default:
        return accent;
    }
}

} // namespace tavrine
