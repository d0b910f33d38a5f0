/*
 * Checks badges, capsule labels, key hints and fonts through their sizes, resolved values and
 * painted pixels. Drawing tests paint into an image and read colours or coverage back. The stack
 * tests keep badge defaults in a settings file of their own and pass a revision number along with
 * them, which decides whether a stack resolves its badges again. The contrast tests flatten
 * translucent colours over their backing before measuring, so that the ratio is between the
 * colours as they are seen.
 */
#include "core/appearance/PanelThemeColors.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "ui/badges/BadgeGlyphView.h"
#include "ui/badges/BadgePill.h"
#include "ui/badges/BadgeStack.h"
#include "ui/badges/BugIDBadge.h"
#include "ui/badges/KeyHint.h"
#include "ui/badges/ScriptLanguagePill.h"
#include "ui/badges/ShieldBadgeShape.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/SymbolRegistry.h"

#include "ui/theme/UiTestSupport.h"

#include <QLayout>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tavrine {
namespace {

// The index must be within the path, which is why the tests assert the element count before they
// call this.
QPointF at(const QPainterPath& path, int element) {
    return {path.elementAt(element).x, path.elementAt(element).y};
}

TEST(ShieldBadgeShapeTest, TheOutlineOfAPillSizedShield) {
    const QPainterPath shield = shieldBadgePath(QRectF(0, 0, 84, 24));
    // Move, two lines, two quadratic curves (kept as cubics of three elements each), the closing line.
    ASSERT_EQ(shield.elementCount(), 10);
    // The top edge is inset by 0.08 of the width: 84 * 0.08 = 6.72 on the left, and 84 - 6.72 =
    // 77.28 on the right.
    EXPECT_EQ(at(shield, 0), QPointF(6.72, 0));
    EXPECT_EQ(at(shield, 1), QPointF(77.28, 0));
    // The sides end at 0.49 of the height: 24 * 0.49 = 11.76.
    EXPECT_EQ(at(shield, 2), QPointF(84, 11.76));
    // A cubic takes three elements, its two control points and then its end. The first curve is
    // elements 3 to 5 and the second 6 to 8, so 5 and 8 are the end points: the tip at the bottom
    // centre and the left side.
    EXPECT_EQ(at(shield, 5), QPointF(42, 24));
    EXPECT_EQ(at(shield, 8), QPointF(0, 11.76));
    // The first curve's control point (68.88, 23.28), raised to a cubic: two thirds of the way there.
    EXPECT_EQ(at(shield, 3), QPointF(84 + (68.88 - 84) * 2 / 3, 11.76 + (23.28 - 11.76) * 2 / 3));
    // Both points lie 2 above the bottom edge. The middle is inside because the tip reaches down
    // to 24; near the left edge the outline has already curved away.
    EXPECT_TRUE(shield.contains(QPointF(42, 22)));
    EXPECT_FALSE(shield.contains(QPointF(2, 22)));
}

// Drawn anywhere, the shield keeps its proportions: the side ends 0.49 of the height below its top.
TEST(ShieldBadgeShapeTest, AShieldAwayFromTheOriginIsTheSameShieldMoved) {
    const QPainterPath atOrigin = shieldBadgePath(QRectF(0, 0, 84, 24));
    const QPainterPath moved = shieldBadgePath(QRectF(100, 50, 84, 24));
    // The loop reads both paths by the same index, so a differing count has to stop the test
    // first.
    ASSERT_EQ(atOrigin.elementCount(), moved.elementCount());
    for (int i = 0; i < atOrigin.elementCount(); ++i)
        EXPECT_EQ(at(moved, i), at(atOrigin, i) + QPointF(100, 50)) << i;
}

TEST(BadgeGlyphViewTest, SymbolsAndLetteringTakeTheirOwnSizes) {
    // A symbol takes a square of this side, so a size equal to it means the name was treated as a
    // symbol, and a different one that it was lettered.
    const qreal side = SymbolRegistry::symbolSide(12);
    EXPECT_EQ(badgeGlyphSize(u"terminal.fill"_qs, 12), QSizeF(side, side));
    // The "text:" prefix asks for lettering even where the rest of the name is a known symbol.
    EXPECT_NE(badgeGlyphSize(u"text:terminal.fill"_qs, 12), QSizeF(side, side));
    // Lettering is as wide as its text, so one character takes less room than two.
    EXPECT_LT(badgeGlyphSize(u"#"_qs, 12).width(), badgeGlyphSize(u"{}"_qs, 12).width());
}

TEST(BadgeGlyphViewTest, ASymbolWithoutItsImageIsDrawnAsItsLetters) {
    testing::TemporaryResources resources;
    // If the image stayed in place the symbol would be drawn and the checks below would measure
    // the wrong case.
    ASSERT_TRUE(resources.remove(u"symbols/fill/terminal-window.svg"_qs));
    const QSizeF size = badgeGlyphSize(u"terminal.fill"_qs, 12);
    EXPECT_GT(size.width(), 3 * SymbolRegistry::symbolSide(12)); // the letters "terminal.fill"
    const QImage image = testing::paintImage(QSize(200, 24), [&](QPainter& painter) {
        paintBadgeGlyph(painter, QRectF(0, 0, 200, 24), u"terminal.fill"_qs, 12, Qt::black);
    });
    // The size alone would be right even if nothing were painted. A low threshold is enough, as
    // the exact pixels depend on the font.
    EXPECT_GT(testing::coverage(image, QRect(0, 0, 200, 24)), 0.05);
}

// The values after the label are the icon, the image path, whether the image is a template, and
// the colour. Without an image path the badge is of the plain, lower kind.
ResolvedBadge badge(const QString& label, std::optional<QString> image = std::nullopt) {
    return ResolvedBadge{label, u"tag"_qs, std::move(image), false,
                         AppearanceColor::system(SystemColor::orange)};
}

TEST(BadgePillTest, PillsAre84WideAnd24Or28High) {
    EXPECT_EQ(badgePillSize(badge(u"Bug"_qs)), QSizeF(84, 24));
    // The extra height follows from an image path being set, not from a picture that loads: this
    // path is only a name.
    EXPECT_EQ(badgePillSize(badge(u"Bug"_qs, u"/nowhere.png"_qs)), QSizeF(84, 28));
}

TEST(BadgePillTest, ALongLabelShrinksToSevenTenthsBeforeItIsCutOff) {
    // 56 is the width the label may take. A short label fits at the full 10 pixels.
    const QFont fits = badgePillLabelFont(u"Bug"_qs, AppFontPreset::systemRounded, 56);
    EXPECT_EQ(fits.pixelSize(), 10);
    EXPECT_EQ(fits.weight(), QFont::Bold);
    const QFont shrunk = badgePillLabelFont(u"Kubernetes cluster"_qs, AppFontPreset::systemRounded, 56);
    // The floor is 10 * 0.7 = 7 pixels; a label still too wide at that size isn't shrunk further.
    EXPECT_EQ(shrunk.pixelSize(), 7);
    // A label of middling length may land anywhere between the two limits, depending on the font's
    // widths, so just the range is checked.
    const QFont some = badgePillLabelFont(u"Workarounds"_qs, AppFontPreset::systemRounded, 56);
    EXPECT_GE(some.pixelSize(), 7);
    EXPECT_LE(some.pixelSize(), 10);
}

// The theme's extra mark: white near the top-leading corner under pixelArt, the badge colour near
// the top-trailing corner under blueprintLab.
TEST(BadgePillTest, ThemeMarksSitInTheirCorners) {
    const AppearanceColor blue = AppearanceColor::system(SystemColor::blue);
    auto render = [&](AppThemePreset preset) {
        ThemeContext theme;
        theme.tokens = AppThemeResolver::tokens(preset);
        return testing::paintImage(QSize(84, 24), [&](QPainter& painter) {
            // Without antialiasing the sampled pixels aren't blends along an edge, which would
            // blur the thresholds below.
            painter.setRenderHint(QPainter::Antialiasing, false);
            paintBadgePillBackground(painter, QRectF(0, 0, 84, 24), preset, theme, blue);
        });
    };
    const QImage pixel = render(AppThemePreset::pixelArt);
    // Both samples are in column 8 on a blue badge. Blue has little red in it, so more red at the
    // upper one means white was laid over it.
    const QColor glint = pixel.pixelColor(8, 4);
    EXPECT_GT(glint.red(), pixel.pixelColor(8, 12).red()); // whiter than the fill below it
    const QImage blueprint = render(AppThemePreset::blueprintLab);
    // The column is 84 - 4 - 5 = 75. Row 3 must be nearly opaque and row 6 mostly clear, which
    // shows a thin mark at the top rather than a filled area.
    EXPECT_GT(blueprint.pixelColor(84 - 4 - 5, 3).alpha(), 200);
    EXPECT_LT(blueprint.pixelColor(84 - 4 - 5, 6).alpha(), 100);
}

TEST(BadgePillTest, ATemplateImageTakesTheBadgeColourAndAnIdentityImageKeepsItsOwn) {
    QTemporaryDir folder;
    const QString path = folder.path() + u"/badge.png"_qs;
    // Plain green, unlike either red used below, and saved as PNG, which is lossless, so the
    // colours can be compared exactly.
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(QColor(0, 200, 0));
    ASSERT_TRUE(picture.save(path));
    ThemeContext theme;
    auto render = [&](bool isTemplate) {
        // The badge's own colour, about (204, 26, 26), differs slightly from the (200, 20, 20)
        // given to the painting call, so the check shows that a template image takes the colour
        // passed in.
        ResolvedBadge resolved{u"X"_qs, u"tag"_qs, path, isTemplate, AppearanceColor::rgb(0.8, 0.1, 0.1)};
        return testing::paintImage(QSize(40, 28), [&](QPainter& painter) {
            paintBadgeIcon(painter, QRectF(0, 0, 40, 28), resolved, QColor(200, 20, 20));
        });
    };
    // Pixel (20, 14) is the middle of the 40 by 28 area, well inside the picture. rgb() leaves the
    // alpha out of the comparison.
    EXPECT_EQ(render(true).pixelColor(20, 14).rgb(), QColor(200, 20, 20).rgb());
    EXPECT_EQ(render(false).pixelColor(20, 14).rgb(), QColor(0, 200, 0).rgb());

    // An image that is gone falls back to the icon glyph at 12 points: a small tag, not a 24-point square.
    ASSERT_TRUE(QFile::remove(path));
    // The same path was drawn a moment ago, so this also shows that no picture kept from then is
    // used once the file is gone.
    const QImage fallback = render(true);
    EXPECT_GT(testing::coverage(fallback, fallback.rect()), 0.02);
    // A 24-point square centred in 40 by 28 would start at x = 8, y = 2 and fill these three rows.
    // A 12-point glyph centred there starts near y = 8 and leaves them empty.
    EXPECT_EQ(testing::coverage(fallback, QRect(8, 2, 24, 3)), 0);
}

class BadgeStackTest : public ::testing::Test {
protected:
    // Declared before the settings because their path comes from it, and so destroyed after them,
    // when they have written what was pending.
    QTemporaryDir folder;
    QSettings settings{folder.path() + u"/settings.ini"_qs, QSettings::IniFormat};

    // A bug entry, so its behaviour badge reads "Bug" unless the defaults say otherwise. Without a
    // display it has no identity badge.
    static TavrineItem entry(std::optional<TavrineDisplay> display = std::nullopt) {
        TavrineItem item;
        item.type = TavrineItemType::bug;
        item.sourcePath = u"/L/Notes/a.md"_qs;
        item.relativePath = u"Notes/a.md"_qs;
        item.display = std::move(display);
        return item;
    }
};

TEST_F(BadgeStackTest, TheIdentityPillStandsAboveTheBehaviourPill) {
    testing::ScopedFrame frame(AppThemePreset::nativeGlass);
    auto* alone = new BadgeStack(entry(), TypeBadgeDefaults::read(settings, 0), AppFontPreset::systemRounded);
    frame.render(alone);
    ASSERT_EQ(alone->pills().size(), 1);
    EXPECT_EQ(alone->width(), 84);

    // The spaces around the name are there to be trimmed: the pill is looked for as "Acme" below.
    auto* both =
        new BadgeStack(entry(TavrineDisplay{u"  Acme  "_qs, {}, {}, {}, u"teal"_qs}),
                       TypeBadgeDefaults::read(settings, 0), AppFontPreset::systemRounded, &frame.frame);
    // The stack isn't shown here, so its layout has to be run by hand before the pills' positions
    // mean anything.
    both->adjustSize();
    both->layout()->activate();
    const QList<BadgePill*> pills = both->pills();
    ASSERT_EQ(pills.size(), 2);
    // The pills are told apart by label, so the test checks where they stand and not their order
    // in the list.
    const BadgePill* identity = pills[0]->badge().label == u"Acme" ? pills[0] : pills[1];
    const BadgePill* behaviour = identity == pills[0] ? pills[1] : pills[0];
    EXPECT_EQ(behaviour->badge().label, u"Bug");
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. An upper pill at 0
    // that is 24 high has its bottom at 23; with the lower one at 28 the gap is 28 - 23 - 1 = 4.
    EXPECT_EQ(behaviour->geometry().top() - identity->geometry().bottom() - 1, 4);
    EXPECT_EQ(identity->badge().color, behaviour->badge().color); // "teal" takes the behaviour colour
}

TEST_F(BadgeStackTest, ANewRevisionResolvesTheBadgeDefaultsAgain) {
    BadgeStack stack(entry(), TypeBadgeDefaults::read(settings, 0), AppFontPreset::systemRounded);
    EXPECT_EQ(stack.badges().behavior.icon, u"exclamationmark.triangle.fill");
    // Written straight to the settings; the stack isn't told, and still holds what it resolved at
    // revision 0.
    TypeBadgeDefaultsStore::save(TypeBadgeDefault{u"Defect"_qs, u"flame.fill"_qs, u"red"_qs, std::nullopt},
                                 TavrineItemType::bug, settings);
    stack.setBadgeDefaults(TypeBadgeDefaults::read(settings, 0));
    EXPECT_EQ(stack.badges().behavior.label, u"Bug"); // nothing changes until the revision does
    // A different file of the same type: a change of item alone must not bring in the saved
    // default.
    TavrineItem other = entry();
    other.sourcePath = u"/L/Notes/b.md"_qs;
    stack.setItem(other); // nor for the next entry of the type, as a result row shows entry after entry
    EXPECT_EQ(stack.badges().behavior.label, u"Bug");
    // The settings are the same as in the previous read; the new revision number is what makes the
    // stack resolve again.
    stack.setBadgeDefaults(TypeBadgeDefaults::read(settings, 1));
    EXPECT_EQ(stack.badges().behavior.label, u"Defect");
    // The existing pill is updated or replaced, not joined by a second one.
    EXPECT_EQ(stack.pills().size(), 1);
    EXPECT_EQ(stack.pills()[0]->badge().icon, u"flame.fill");
    TavrineItem note = entry();
    note.type = TavrineItemType::note;
    stack.setItem(note); // another type reads its own default
    EXPECT_EQ(stack.badges().behavior.label,
              TypeBadgeDefaultsStore::resolved(TavrineItemType::note, settings).label);
    // The expected label above comes from the same store, so this separately rules out that the
    // bug type's saved default reached the note.
    EXPECT_NE(stack.badges().behavior.label, u"Defect");
}

TEST(CapsuleLabelTest, ScriptLanguagesAndBugIDsTakeTheirStyles) {
    // The name is trimmed and put in capitals. The second argument picks the smaller style, 10
    // pixels instead of the 12 used when it is left out.
    const ScriptLanguagePill python(u" Python "_qs, true);
    EXPECT_EQ(python.text(), u"PYTHON");
    EXPECT_EQ(python.icon(), u"chevron.left.forwardslash.chevron.right");
    EXPECT_EQ(python.style().foreground, AppearanceColor::system(SystemColor::yellow));
    EXPECT_EQ(python.style().font.pixelSize(), 10);
    EXPECT_EQ(ScriptLanguagePill(u"perl"_qs).text(), u"PERL");
    EXPECT_EQ(ScriptLanguagePill(u"perl"_qs).style().font.pixelSize(), 12);
    // An empty language name still gives a readable pill.
    EXPECT_EQ(ScriptLanguagePill(u""_qs).text(), u"SCRIPT");

    const BugIDBadge compact(u"BUG-1"_qs, true);
    const BugIDBadge regular(u"BUG-1"_qs, false);
    EXPECT_EQ(compact.style().font.pixelSize(), 12);
    EXPECT_EQ(regular.style().font.pixelSize(), 18);
    EXPECT_EQ(regular.style().font.letterSpacing(), 0.5);
    // QFontInfo describes the font the system really matched, so this fails where the requested
    // family is replaced by a proportional one.
    EXPECT_TRUE(QFontInfo(regular.style().font).fixedPitch());
    EXPECT_GT(regular.sizeHint().height(), compact.sizeHint().height());
}

// A bug ID, a language and a match label read at 4.5:1 on their own tinted capsule in every theme:
// orange on an orange capsule was measured against the surface around it and faded into the capsule.
TEST(CapsuleLabelTest, TheTextReadsOnItsOwnCapsuleInEveryTheme) {
    for (AppThemePreset preset : allAppThemePresets) {
        SCOPED_TRACE(rawValue(preset).toStdString());
        testing::ScopedFrame frame(preset);
        // The labels are children of the themed frame, so each takes its colours from the preset
        // under test.
        const std::vector<CapsuleLabel*> labels{new BugIDBadge(u"INFRA-311"_qs, true, &frame.frame),
                                                new BugIDBadge(u"INFRA-311"_qs, false, &frame.frame),
                                                new ScriptLanguagePill(u"python"_qs, true, &frame.frame)};
        const ThemeContext theme = frame.scope->context();
        for (const CapsuleLabel* label : labels) {
            // The capsule's fill may let the surface through, so it is flattened over the theme's
            // text backing first; the text is then measured against that colour at full opacity.
            const QColor capsule = composited(theme.color(label->style().fill), textBacking(theme));
            QColor text = label->shownForeground();
            text.setAlphaF(1);
            EXPECT_GE(contrastRatio(text, capsule), bodyTextContrast) << label->text().toStdString();
        }
    }
}

// Given less room than its ID needs, a bug ID badge cuts it at its end; its text stays whole.
TEST(CapsuleLabelTest, ABugIDIsCutWhereItsBadgeHasNoMoreRoom) {
    testing::ScopedFrame frame(AppThemePreset::nativeGlass);
    const QString id = u"ARTIFACT-REGISTRY-PUSH-MANIFEST-DIGEST-MISMATCH"_qs;
    auto* badge = new BugIDBadge(id, true, &frame.frame);
    // At its preferred width the badge has room for the whole ID, which gives the uncut case to
    // compare with.
    badge->resize(badge->sizeHint());
    EXPECT_EQ(badge->shownText(), id);
    // The small minimum is what allows a layout to squeeze the badge at all; a minimum near the
    // preferred width would keep it from being cut.
    EXPECT_LT(badge->minimumSizeHint().width(), badge->sizeHint().width() / 4);
    badge->resize(badge->sizeHint().width() / 2, badge->height());
    EXPECT_TRUE(badge->shownText().endsWith(QStringLiteral("\u2026")));
    // Without the ellipsis the rest must be a beginning of the ID, which rules out a cut in the
    // middle or at the start.
    EXPECT_TRUE(id.startsWith(badge->shownText().chopped(1)));
    // Cutting affects the drawn text alone: the text and the accessible name, which screen readers
    // use, keep the whole ID.
    EXPECT_EQ(badge->text(), id);
    EXPECT_EQ(badge->accessibleName(), id);
    // The other capsules keep their whole text.
    const ScriptLanguagePill pill(u"python"_qs, true);
    EXPECT_EQ(pill.minimumSizeHint(), pill.sizeHint());
}

// The hint keeps the theme's faint colour (made solid over the footer) where it reads there (the paper
// themes' light words on their dark footers), and a shade of it that reads elsewhere.
TEST(KeyHintTest, TheHintColourFollowsTheThemeAndReadsOnTheFooter) {
    for (AppThemePreset preset : allAppThemePresets) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            testing::ScopedFrame frame(preset, scheme);
            auto* hint = new KeyHint(u"return"_qs, u"Copy"_qs, &frame.frame);
            const ThemeContext theme = frame.scope->context();
            const QColor footer = textBacking(theme, Backing::footer);
            // The theme's colour before any adjustment; it may be translucent, so it is composited
            // over the footer wherever it is compared.
            const QColor own = theme.color(panelThemeColors(preset).keyHint);
            const QColor shown = hint->hintColor();
            SCOPED_TRACE(rawValue(preset).toStdString() + (scheme == ColorScheme::dark ? " dark" : " light"));
            EXPECT_GE(contrastRatio(composited(shown, footer), footer), bodyTextContrast);
            // The theme's own colour is required just where it is readable by itself. In the other
            // themes the contrast check above is the whole demand, and the exact shade is left
            // open.
            if (contrastRatio(composited(own, footer), footer) >= bodyTextContrast) {
                EXPECT_EQ(shown, composited(own, footer));
            }
        }
    }
    testing::ScopedFrame pixel(AppThemePreset::pixelArt);
    auto* hint = new KeyHint(u"return"_qs, u"Copy"_qs, &pixel.frame);
    const QColor footer = textBacking(pixel.scope->context(), Backing::footer);
    // A fixed value, independent of the colour table the loop reads: white at 0.68 over the
    // footer. Over a black footer, for example, each channel would be 255 * 0.68, about 173.
    EXPECT_EQ(hint->hintColor(), composited(QColor::fromRgbF(1, 1, 1, 0.68f), footer));
    EXPECT_EQ(hint->objectName(), u"keyHint:Copy");
}

TEST(FontTest, FontDescriptorsBecomeTheirFaces) {
    const QFont standard =
        toQFont(AppFontResolver::font(AppFontPreset::systemDefault, 13, FontWeight::regular));
    const QFont compact = toQFont(AppFontResolver::font(AppFontPreset::compact, 13, FontWeight::regular));
    EXPECT_EQ(standard.pixelSize(), compact.pixelSize());
    EXPECT_EQ(standard.weight(), compact.weight());
    // Size and weight are equal, so the compact preset has to differ by its font family.
    EXPECT_NE(standard.families(), compact.families());
    // A heavy weight is asked for to show that it survives the conversion together with the
    // fixed-pitch family.
    const QFont mono = toQFont(AppFontResolver::font(AppFontPreset::monospacedUI, 13, FontWeight::black));
    EXPECT_TRUE(QFontInfo(mono).fixedPitch());
    EXPECT_EQ(mono.weight(), QFont::Black);
}

} // namespace
} // namespace tavrine

namespace tavrine {
namespace {

// Every name the symbol table maps is drawn as a symbol; the lettering rules stay as they are.
TEST(BadgeGlyphViewTest, ShippedSymbolsAreSymbolsAndLetteringStaysLettering) {
    const qreal side = SymbolRegistry::symbolSide(12);
    EXPECT_EQ(badgeGlyphSize(u"heart.fill"_qs, 12), QSizeF(side, side));
    // Spaces around a symbol's name are ignored when it is looked up.
    EXPECT_EQ(badgeGlyphSize(u"  building.2 "_qs, 12), QSizeF(side, side));
    EXPECT_NE(badgeGlyphSize(u"text:heart.fill"_qs, 12), QSizeF(side, side));
    EXPECT_NE(badgeGlyphSize(u"at"_qs, 12), QSizeF(side, side)); // two letters: lettering without a lookup
    // A dot in the name isn't enough to make it a symbol; a name the table doesn't map is
    // lettered.
    EXPECT_NE(badgeGlyphSize(u"a.b"_qs, 12), QSizeF(side, side));
}

} // namespace
} // namespace tavrine
