// How a command line is split into coloured words.

#include "ui/panel/ShellTokens.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

using K = ShellTokenKind;

// Runs command lines through shellTokens and compares the words and their kinds with a table, then
// checks how the words are joined for display and which colours and prompt glyphs the themes give.
// Each table entry pairs a command with the complete list of tokens expected from it, in order.
struct TokenCase {
    const char16_t* command;
    std::vector<std::pair<const char16_t*, K>> tokens;
};

class ShellTokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ShellTokenTable, ClassesEachWord) {
    std::vector<ShellToken> expected;
    for (const auto& [text, kind] : GetParam().tokens)
        expected.push_back({QString::fromUtf16(text), kind});
    // Compares whole vectors, so an extra, missing or reordered word fails as well as a wrong
    // kind.
    EXPECT_EQ(shellTokens(QString::fromUtf16(GetParam().command)), expected);
}

// Words split at spaces only: a tab stays inside "a\tb", and quotes do not group, so "two words"
// becomes a string word and a plain one. The first word that is neither path nor flag is the
// command, which makes "build" the command after "./run.sh --verbose". A pipe does not start a new
// command: "grep" stays plain. ">>" is an operator only when it stands alone.
INSTANTIATE_TEST_SUITE_P(
    Commands, ShellTokenTable,
    ::testing::Values(
        TokenCase{u"", {}}, TokenCase{u"   ", {}},
        TokenCase{u"ls   -la  /tmp ", {{u"ls", K::command}, {u"-la", K::flag}, {u"/tmp", K::path}}},
        TokenCase{u"ls | grep foo",
                  {{u"ls", K::command}, {u"|", K::operatorToken}, {u"grep", K::plain}, {u"foo", K::plain}}},
        TokenCase{u"./run.sh --verbose build",
                  {{u"./run.sh", K::path}, {u"--verbose", K::flag}, {u"build", K::command}}},
        TokenCase{u"~ tool", {{u"~", K::path}, {u"tool", K::command}}},
        TokenCase{u"git commit -m \"two words\"",
                  {{u"git", K::command},
                   {u"commit", K::plain},
                   {u"-m", K::flag},
                   {u"\"two", K::string},
                   {u"words\"", K::plain}}},
        TokenCase{u"cmd 2>/dev/null &> >&2 >> >>out.txt",
                  {{u"cmd", K::command},
                   {u"2>/dev/null", K::path},
                   {u"&>", K::plain},
                   {u">&2", K::plain},
                   {u">>", K::operatorToken},
                   {u">>out.txt", K::plain}}},
        TokenCase{u".env . - --", {{u".env", K::path}, {u".", K::path}, {u"-", K::flag}, {u"--", K::flag}}},
        TokenCase{u"a\tb c", {{u"a\tb", K::command}, {u"c", K::plain}}}));

TEST(ShellTokens, ShownTextJoinsTheWordsWithSingleSpaces) {
    // The original spacing is lost: leading, trailing and repeated spaces do not come back.
    EXPECT_EQ(shellTokensText(shellTokens(u"  ls   -la  /tmp "_qs)), u"ls -la /tmp"_qs);
}

TEST(ShellTokens, PixelArtDrawsEveryWordWhiteButMatchesGrey) {
    // The kinds are listed by hand, so a new kind is covered only once it is added here.
    for (K kind : {K::command, K::flag, K::path, K::string, K::operatorToken, K::plain})
        EXPECT_EQ(shellTokenColor(kind, AppThemePreset::pixelArt), AppearanceColor::white());
    EXPECT_EQ(shellHighlightTextColor(AppThemePreset::pixelArt), AppearanceColor::rgb(0.92, 0.92, 0.92));
    EXPECT_EQ(shellTokenColor(K::flag, AppThemePreset::nativeGlass),
              AppearanceColor::system(SystemColor::cyan));
    EXPECT_EQ(shellTokenColor(K::plain, AppThemePreset::sakuraArchive),
              AppearanceColor::rgb(0.28, 0.08, 0.16));
}

TEST(ShellTokens, PromptGlyphsPerTheme) {
    // No value means that the theme draws no prompt at all.
    EXPECT_EQ(commandPrefix(AppThemePreset::nativeGlass), std::nullopt);
    EXPECT_EQ(commandPrefix(AppThemePreset::terminalAscii), u">"_qs);
    EXPECT_EQ(commandPrefix(AppThemePreset::medievalScroll), QStringLiteral("\u203A"));
    EXPECT_EQ(commandPrefix(AppThemePreset::blueprintLab), QStringLiteral("\u2301"));
    EXPECT_EQ(commandPrefix(AppThemePreset::sakuraArchive), QStringLiteral("\u203A"));
}

} // namespace
} // namespace tavrine
