/*
 * Turns a command into coloured runs: it is split into classed words, the words are joined again
 * by single spaces, and that joined text is cut at word borders and match borders. Offsets of
 * spans and of matches both count in the joined text, not in the command as given. The overload
 * taking a command does the splitting and the search, then hands tokens and ranges to the other,
 * which builds the spans.
 */
#include "model/detail/ShellTokens.h"

#include <QStringList>

#include <algorithm>

namespace tavrine {

namespace {

bool isOperator(const QString& word) {
    static const QStringList operators{u"|"_qs, u">"_qs, u">>"_qs, u"<"_qs, u"&&"_qs, u"||"_qs, u";"_qs};
    return operators.contains(word);
}

} // namespace

std::vector<ShellToken> shellTokens(const QString& command) {
    std::vector<ShellToken> tokens;
    bool sawCommand = false;
    for (const QString& piece : command.split(u' ', Qt::SkipEmptyParts)) {
        ShellTokenKind kind;
        // A piece is never empty here, as empty ones were skipped, so front() is valid.
        const QChar first = piece.front();
        // The order of these tests settles words that fit several: "--out=/tmp" is a flag and not
        // a path.
        if (isOperator(piece)) {
            kind = ShellTokenKind::operatorToken;
        } else if (first == u'-') {
            kind = ShellTokenKind::flag;
        } else if (first == u'"' || first == u'\'') {
            kind = ShellTokenKind::string;
        } else if (piece.contains(u'/') || first == u'.' || first == u'~') {
            kind = ShellTokenKind::path;
        } else {
            // An operator does not reset sawCommand: in "ls | wc", "wc" is plain.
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

CommandLineText commandLineText(const QString& command, const SearchHighlight& highlight) {
    const std::vector<ShellToken> tokens = shellTokens(command);
    const QString shown = shellTokensText(tokens);
    return commandLineText(tokens,
                           shown.isEmpty() ? std::vector<text::TextRange>{} : highlight.matchRanges(shown));
}

CommandLineText commandLineText(const std::vector<ShellToken>& tokens,
                                const std::vector<text::TextRange>& matched) {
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
    auto push = [&](qsizetype start, qsizetype end, ShellTokenKind kind, bool isMatched) {
        if (end <= start)
            return;
        CommandLineSpan span{start, end - start, kind, isMatched};
        // Neighbouring runs drawn alike make one span.
        if (!line.spans.empty()) {
            CommandLineSpan& last = line.spans.back();
            // In "echo a b" the spaces and the plain words after "echo" become one span, start 4
            // and length 4.
            if (last.start + last.length == start && last.kind == kind && last.matched == isMatched) {
                last.length += span.length;
                return;
            }
        }
        line.spans.push_back(span);
    };
    // Kept from run to run, as one match may cross several; so `matched` must be in ascending
    // order without overlaps.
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
            // With "ls -l" and a match from 1 to 4, the matched part is cut into "s", the space
            // and "-", each with its own kind.
            const qsizetype end = std::min(match.upper, run.end);
            push(from, end, run.kind, true);
            from = end;
        }
    }
    return line;
}

} // namespace tavrine
