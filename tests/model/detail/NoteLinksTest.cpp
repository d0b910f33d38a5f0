// Which links of a note open, and the colours of code blocks per theme.

#include "model/detail/NoteLinks.h"
#include "model/detail/CodeBlockColors.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavrine {
namespace {

struct LinkCase {
    const char* url;
    bool opens;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.url;
}

class NoteLinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(NoteLinkTable, OpensOnlyWebPagesAndMail) {
    EXPECT_EQ(opensNoteLink(QUrl(QString::fromUtf8(GetParam().url))), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(
    Links, NoteLinkTable,
    ::testing::Values(LinkCase{"https://example.com/a?b=c", true}, LinkCase{"http://example.com", true},
                      LinkCase{"HTTPS://EXAMPLE.COM", true}, LinkCase{"mailto:someone@example.com", true},
                      LinkCase{"mailto:", false}, LinkCase{"https://", false},
                      LinkCase{"http:relative", false}, LinkCase{"file:///etc/passwd", false},
                      LinkCase{"/etc/passwd", false}, LinkCase{"notes/other.md", false},
                      LinkCase{"javascript:alert(1)", false}, LinkCase{"ftp://example.com/file", false},
                      LinkCase{"ssh://host", false}, LinkCase{"vscode://file/etc/hosts", false},
                      LinkCase{"", false}));

TEST(CodeBlockColors, DarkBlocksWithLightTextExceptGlassAndSakura) {
    EXPECT_EQ(codeBlockColors(AppThemePreset::nativeGlass),
              (CodeBlockColors{AppearanceColor::black(0.18), AppearanceColor::system(SystemColor::primary)}));
    EXPECT_EQ(codeBlockColors(AppThemePreset::sakuraArchive),
              (CodeBlockColors{AppearanceColor::rgb(0.99, 0.91, 0.93, 0.94),
                               AppearanceColor::rgb(0.28, 0.08, 0.16)}));
    for (AppThemePreset preset : {AppThemePreset::terminalAscii, AppThemePreset::medievalScroll,
                                  AppThemePreset::pixelArt, AppThemePreset::blueprintLab}) {
        const CodeBlockColors colors = codeBlockColors(preset);
        EXPECT_EQ(colors.text, AppearanceColor::rgb(0.93, 0.93, 0.93));
        const SrgbColor background = colors.background.resolved({});
        EXPECT_LT(background.red + background.green + background.blue, 0.5);
        EXPECT_GT(background.alpha, 0.8);
    }
}

} // namespace
} // namespace tavrine
