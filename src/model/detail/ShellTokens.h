#pragma once

// A command line split into words, each classed by what it is (the command, a flag, a path, a
// quoted string, a shell operator or a plain word), and the runs its view colours by class
// (core/appearance/CommandLineStyle.h says with which colours).

#include "core/appearance/ShellTokenKind.h"
#include "core/text/TextRange.h"
#include "model/panel/SearchHighlight.h"

#include <QString>

#include <vector>

namespace tavrine {

struct ShellToken {
    QString text;
    ShellTokenKind kind = ShellTokenKind::plain;

    friend bool operator==(const ShellToken&, const ShellToken&) = default;
};

// Splits at spaces only (tabs and line breaks stay inside words; empty pieces give no token). A
// word is an operator when it is one of | > >> < && || ;, a flag when it begins with "-", a string
// when it begins with a quotation mark or an apostrophe, a path when it holds "/" or begins with
// "." or "~"; the first other word is the command, the rest are plain. Quotes are not followed
// across words.
std::vector<ShellToken> shellTokens(const QString& command);

// The tokens joined by single spaces: the text a command line shows.
QString shellTokensText(const std::vector<ShellToken>& tokens);

// One run of a shown command line drawn alike: a word, a joining space (drawn as a plain word) or a
// matched stretch, which is drawn as a match whatever the word's kind.
struct CommandLineSpan {
    qsizetype start = 0;
    qsizetype length = 0;
    ShellTokenKind kind = ShellTokenKind::plain;
    bool matched = false;

    friend bool operator==(const CommandLineSpan&, const CommandLineSpan&) = default;
};

// A command as its line shows it: the words joined by single spaces, and the spans that colour it,
// in order, covering the whole text without overlaps.
struct CommandLineText {
    QString shown;
    std::vector<CommandLineSpan> spans;

    friend bool operator==(const CommandLineText&, const CommandLineText&) = default;
};

// Matches are looked for in the shown text, never in the command as given: a match whose text keeps
// runs of spaces marks nothing.
CommandLineText commandLineText(const QString& command, const SearchHighlight& highlight);
// The same for tokens and match ranges of their shown text already at hand.
CommandLineText commandLineText(const std::vector<ShellToken>& tokens,
                                const std::vector<text::TextRange>& matched);

} // namespace tavrine
