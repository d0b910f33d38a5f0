#include "core/appearance/AppearancePresets.h"
#include "core/appearance/CommandLineStyle.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/ThemeScope.h"

#include "QtPrinters.h"
#include "core/appearance/AppearanceTestSupport.h"
#include "support/TableRows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavrine::testing {
namespace {

ThemeContext contextOf(AppThemePreset preset, ColorScheme scheme) {
    QWidget host;
    ThemeScope* scope = ThemeScope::attach(&host);
    scope->setInheritedColorScheme(scheme);
    scope->setPreset(preset);
    return scope->context();
}

struct ThemeCase {
    AppThemePreset preset;
    ColorScheme scheme;
};

void PrintTo(const ThemeCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "preset", c.preset, "scheme", c.scheme);
}

std::vector<ThemeCase> everyTheme() {
    std::vector<ThemeCase> cases;
    for (AppThemePreset preset : allAppThemePresets) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            cases.push_back({preset, scheme});
    }
    return cases;
}

std::string themeName(const ::testing::TestParamInfo<ThemeCase>& info) {
    return rawValue(info.param.preset).toStdString() +
           (info.param.scheme == ColorScheme::dark ? "Dark" : "Light");
}

// The words of a command keep their colour's hue and read on the capsule in every theme: the
// desktop's bright green, cyan and orange vanish on the light grey and pink capsules.
class CommandTokenColours : public ::testing::TestWithParam<ThemeCase> {};

TEST_P(CommandTokenColours, ReadOnTheCapsuleInTheirOwnHue) {
    const ThemeContext theme = contextOf(GetParam().preset, GetParam().scheme);
    const QColor surface = commandCapsuleSurface(theme);
    for (ShellTokenKind kind : {ShellTokenKind::command, ShellTokenKind::flag, ShellTokenKind::path,
                                ShellTokenKind::string, ShellTokenKind::operatorToken}) {
        const QColor given = theme.color(shellTokenColor(kind, theme.preset()));
        const QColor drawn = commandTokenColor(kind, theme);
        SCOPED_TRACE(int(kind));
        EXPECT_GE(contrastRatio(drawn, surface), 4.5);
        if (contrastRatio(given, surface) >= 4.5) {
            EXPECT_EQ(drawn, given);
        } else if (given.hslSaturationF() > 0.1) {
            EXPECT_NEAR(drawn.hslHueF(), given.hslHueF(), 0.02);
        }
    }
    // Plain words are the theme's own text colour, drawn as they are.
    EXPECT_EQ(commandTokenColor(ShellTokenKind::plain, theme),
              theme.color(shellTokenColor(ShellTokenKind::plain, theme.preset())));
}

INSTANTIATE_TEST_SUITE_P(EveryTheme, CommandTokenColours, ::testing::ValuesIn(everyTheme()), themeName);

struct CapsuleSize {
    bool compact;
    bool copyable;
    int height;
};

void PrintTo(const CapsuleSize& c, std::ostream* out) {
    tavrine::testing::printFields(out, "compact", c.compact, "copyable", c.copyable);
}

class CommandCapsuleHeight : public ::testing::TestWithParam<CapsuleSize> {};

// The line's height plus the insets; the copy button's frame is taller than the line.
TEST_P(CommandCapsuleHeight, FollowsTheLineOrTheCopyButton) {
    CommandLineCapsule capsule(GetParam().compact);
    std::function<void()> copy;
    if (GetParam().copyable)
        copy = [] {};
    capsule.setCommand(u"ls -la /tmp"_qs, SearchHighlight(), copy);
    EXPECT_EQ(capsule.sizeHint().height(), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CommandCapsuleHeight,
                         ::testing::Values(CapsuleSize{true, false, 30}, CapsuleSize{false, false, 40},
                                           CapsuleSize{true, true, 32}, CapsuleSize{false, true, 42}));

// Offered no width, the line asks for 420 points whatever its command (a short one, a long one, none)
// and 18 or 22 points of height; offered a width, it takes exactly that.
TEST(CommandLine, AsksFor420PointsWhenNoWidthIsOfferedAndTakesTheWidthGiven) {
    for (bool compact : {true, false}) {
        for (const QString& command :
             {u"ls"_qs, QString(),
              u"rsync -av --delete ./site/ deploy@example.org:/srv/www/ && echo done"_qs}) {
            SCOPED_TRACE(command.toStdString() + (compact ? " compact" : " regular"));
            QWidget host;
            ThemeScope::attach(&host);
            auto* line = new SelectableCommandLine(compact, &host);
            line->setCommand(command, SearchHighlight());
            EXPECT_EQ(line->sizeHint(), QSize(420, compact ? 18 : 22));
            auto* layout = new QHBoxLayout(&host);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(line);
            host.resize(173, 40);
            host.show();
            EXPECT_EQ(line->width(), 173);
            EXPECT_EQ(line->height(), compact ? 18 : 22);
        }
    }
}

// The command line starts after the leading inset, or after the theme's prompt glyph and the
// spacing; without a copy button it ends at the trailing inset.
TEST(CommandCapsule, PlacesTheLineAfterThePromptGlyph) {
    auto lineLeft = [](AppThemePreset preset) {
        QWidget host;
        ThemeScope::attach(&host)->setPreset(preset);
        auto* capsule = new CommandLineCapsule(false, &host);
        capsule->setCommand(u"make test"_qs, SearchHighlight(), {});
        capsule->setGeometry(0, 0, 400, capsule->sizeHint().height());
        host.show();
        EXPECT_NEAR(capsule->commandLine()->geometry().right() + 1, 400 - 7, 1);
        return capsule->commandLine()->x();
    };
    EXPECT_EQ(lineLeft(AppThemePreset::nativeGlass), 12);
    EXPECT_GT(lineLeft(AppThemePreset::blueprintLab), 12 + 8);
}

// A line cut at its end still selects and copies the whole command as it is shown, and its
// tooltip shows it whole.
TEST(CommandLine, ACutLineCopiesTheWholeShownCommand) {
    QWidget host;
    ThemeScope::attach(&host);
    auto* capsule = new CommandLineCapsule(false, &host);
    const QString command = u"rsync   -av --delete  ./site/ deploy@example.org:/srv/www/ "_qs;
    capsule->setCommand(command, SearchHighlight(), [] {});
    capsule->setGeometry(0, 0, 160, capsule->sizeHint().height());
    host.show();
    SelectableCommandLine* line = capsule->commandLine();
    ASSERT_TRUE(line->isCut());
    const QString shown = u"rsync -av --delete ./site/ deploy@example.org:/srv/www/"_qs;
    line->selectAll();
    EXPECT_EQ(line->selectedText(), shown);
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), line->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(line, &help);
    EXPECT_EQ(QToolTip::text(), shown);
    QToolTip::hideText();

    capsule->setGeometry(0, 0, 900, capsule->sizeHint().height());
    EXPECT_FALSE(line->isCut());
}

struct TextHeight {
    qreal used;
    qreal maxHeight;
    qreal height;
};

void PrintTo(const TextHeight& c, std::ostream* out) {
    tavrine::testing::printFields(out, "used", c.used, "maxHeight", c.maxHeight);
}

class SelectableTextHeight : public ::testing::TestWithParam<TextHeight> {};

// The laid-out height plus 18, at least 34, at most the maximum (which wins over the floor).
TEST_P(SelectableTextHeight, AddsEighteenBetweenTheFloorAndTheMaximum) {
    EXPECT_EQ(SelectableTextMetrics::height(GetParam().used, GetParam().maxHeight), GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Heights, SelectableTextHeight,
                         ::testing::Values(TextHeight{0, 120, 34}, TextHeight{16, 120, 34},
                                           TextHeight{17, 120, 35}, TextHeight{40, 60, 58},
                                           TextHeight{500, 120, 120}, TextHeight{0, 20, 20}));

} // namespace
} // namespace tavrine::testing
