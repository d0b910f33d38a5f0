/*
 * Checks how an item's badges are resolved: which theme image a path or preset names, which
 * identity image inside the library folder may be used, and the identity and behaviour badges
 * built from both. The lookups depend on what exists on disk, so each fixture first fills
 * temporary folders with empty files. ResolvedBadgeStackTest also has a settings file of its own,
 * from which the behaviour defaults are read; a test that changes them must do so before it asks
 * for the stack. Paths are compared as text, so expected ones are built from the same folder
 * strings as the input.
 */
#include "core/appearance/ResolvedBadgeStack.h"

#include "core/appearance/BadgeThemeIcon.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "core/appearance/SettingsFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tavrine;

namespace {

// Creates the missing parent folders, then an empty file. Empty is enough, because the lookups
// accept these files by name and existence, not by content. A failed ASSERT leaves only this
// helper; the calling SetUp carries on, with the failure recorded.
void touch(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class BadgeThemeIconTest : public ::testing::Test {
protected:
    // The gif and "a..b.svg" are created although they must be refused: were they absent, their
    // refusal would prove nothing beyond a missing file. LOUD.PNG shows that the extension may be
    // in capitals.
    void SetUp() override {
        touch(root() + u"/BadgeThemes/Pixel/pixel-bug.svg"_qs);
        touch(root() + u"/BadgeThemes/Pixel/pixel-bug.gif"_qs);
        touch(root() + u"/BadgeThemes/Pixel/LOUD.PNG"_qs);
        touch(root() + u"/BadgeThemes/a..b.svg"_qs);
    }
    QString root() const { return resources.path(); }
    // Looks the path up under this test's folder; cases with no path or another root call the
    // static function directly.
    std::optional<QString> url(const QString& path) { return BadgeThemeIcon::url(path, root()); }

    QTemporaryDir resources;
};

TEST_F(BadgeThemeIconTest, OnlyExistingImagesInsideTheResourceFolderResolve) {
    EXPECT_EQ(url(u"BadgeThemes/Pixel/pixel-bug.svg"_qs), root() + u"/BadgeThemes/Pixel/pixel-bug.svg"_qs);
    // Outer whitespace and the "." segment drop out, so this gives the same result as the plain
    // path above.
    EXPECT_EQ(url(u" BadgeThemes/Pixel/./pixel-bug.svg\n"_qs),
              root() + u"/BadgeThemes/Pixel/pixel-bug.svg"_qs);
    EXPECT_EQ(url(u"BadgeThemes/Pixel/LOUD.PNG"_qs), root() + u"/BadgeThemes/Pixel/LOUD.PNG"_qs);
    EXPECT_EQ(BadgeThemeIcon::url(std::nullopt, root()), std::nullopt);
    // Several of these lead to a file that exists. The leading slash is refused although root()
    // plus the path names the svg, and ".." is refused even where it returns to the same folder.
    // "a..b.svg" shows that two dots count anywhere in the text, not just as a whole segment.
    // pixel-note.svg was never created.
    for (const char16_t* refused :
         {u"", u"   ", u"/BadgeThemes/Pixel/pixel-bug.svg", u"../x.svg",
          u"BadgeThemes/../BadgeThemes/Pixel/pixel-bug.svg", u"BadgeThemes/a..b.svg",
          u"BadgeThemes/Pixel/pixel-bug.gif", u"BadgeThemes/Pixel/pixel-note.svg"})
        EXPECT_EQ(url(QString::fromUtf16(refused)), std::nullopt)
            << QString::fromUtf16(refused).toStdString();
    // The same path resolved above, so the empty root alone makes the result empty.
    EXPECT_EQ(BadgeThemeIcon::url(u"BadgeThemes/Pixel/pixel-bug.svg"_qs, QString()), std::nullopt);
}

// Only a name is built here: no folder is passed in, so a result does not mean that the file
// exists. Note that commandGroup becomes "group" in the file name.
TEST(BadgeThemeIconPathTest, ImagePresetsNameOneFilePerType) {
    EXPECT_EQ(BadgeThemeIcon::presetImagePath(TypeBadgePreset::pixel, TavrineItemType::bug),
              u"BadgeThemes/Pixel/pixel-bug.svg"_qs);
    EXPECT_EQ(BadgeThemeIcon::presetImagePath(TypeBadgePreset::cyber, TavrineItemType::command),
              u"BadgeThemes/Cyber/cyber-command.svg"_qs);
    EXPECT_EQ(BadgeThemeIcon::presetImagePath(TypeBadgePreset::gothic, TavrineItemType::commandGroup),
              u"BadgeThemes/Gothic/gothic-group.svg"_qs);
    // Presets without images return no value, not an empty string.
    for (const TypeBadgePreset preset :
         {TypeBadgePreset::playful, TypeBadgePreset::utility, TypeBadgePreset::minimal})
        EXPECT_EQ(BadgeThemeIcon::presetImagePath(preset, TavrineItemType::note), std::nullopt);
}

// A library folder "L" holding Notes/a.md, next to a folder outside it.
class ResolvedBadgeStackTest : public tavrine::testing::SettingsFixture {
protected:
    // The files beside the library really exist, so refusing them shows that their place matters.
    // Of the theme images only the bug's is created, which lets one test compare a shipped image
    // with a missing one.
    void SetUp() override {
        // Cleaned because results are compared as text; cleanPath tidies separators and dots but
        // does not follow links.
        library = QDir::cleanPath(temp.path() + u"/L"_qs);
        outside = QDir::cleanPath(temp.path() + u"/outside"_qs);
        touch(library + u"/Notes/a.md"_qs);
        touch(library + u"/assets/identity-badges/badge-1.png"_qs);
        touch(library + u"/assets/X.PNG"_qs);
        touch(library + u"/assets/x.gif"_qs);
        touch(temp.path() + u"/outside.png"_qs);
        touch(outside + u"/secret.png"_qs);
        touch(resources.path() + u"/BadgeThemes/Pixel/pixel-bug.svg"_qs);
    }

    // The source path is the same for every entry; relativePath is the part of it below the
    // library. Passing another one changes which folder importRoot finds, and so where images are
    // looked for.
    TavrineItem entry(std::optional<TavrineDisplay> display, TavrineItemType type = TavrineItemType::note,
                      const QString& relativePath = u"Notes/a.md"_qs) const {
        TavrineItem item;
        item.type = type;
        item.sourcePath = library + u"/Notes/a.md"_qs;
        item.relativePath = relativePath;
        item.display = std::move(display);
        return item;
    }
    // The fields go by position: label, icon, svgIcon, imageIcon, colour. The label is set because
    // an entry without one has no identity badge.
    static TavrineDisplay image(const QString& imageIcon) {
        return TavrineDisplay{u"Acme"_qs, std::nullopt, std::nullopt, imageIcon, std::nullopt};
    }
    // Settings are read at each call, so defaults changed earlier in a test take effect here.
    ResolvedBadgeStack stack(const TavrineItem& item) {
        return ResolvedBadgeStack::forItem(item, settings(), resources.path());
    }
    // Runs the full route: the library folder is worked out from the entry's two paths, then the
    // image is looked up inside it.
    std::optional<QString> identityImage(const QString& path) {
        return ResolvedBadgeStack::identityImagePath(entry(image(path)));
    }

    // Holds both the library and the folder outside it, so "../" from the library reaches real
    // files.
    QTemporaryDir temp;
    QTemporaryDir resources;
    QString library;
    QString outside;
};

// Nothing has been saved yet, so the note badge expected here is the built-in default.
TEST_F(ResolvedBadgeStackTest, AnEntryWithoutALabelHasOnlyItsBehaviourBadge) {
    const ResolvedBadge note{u"Note"_qs, u"note.text"_qs, std::nullopt, false,
                             AppearanceColor::system(SystemColor::purple)};
    EXPECT_EQ(stack(entry(std::nullopt)), (ResolvedBadgeStack{std::nullopt, note}));
    // Icon, existing image and colour are all set, so only the missing label can hold the identity
    // badge back.
    const TavrineDisplay noLabel{std::nullopt, u"tag"_qs, std::nullopt, u"assets/X.PNG"_qs, u"red"_qs};
    EXPECT_EQ(stack(entry(noLabel)).identity, std::nullopt);
    const TavrineDisplay blankLabel{u" \n "_qs, std::nullopt, std::nullopt, std::nullopt, u"red"_qs};
    EXPECT_EQ(stack(entry(blankLabel)).identity, std::nullopt);
}

TEST_F(ResolvedBadgeStackTest, TheIdentityBadgeFallsBackToTagAndToTheBehaviourColour) {
    struct Case {
        TavrineDisplay display;
        ResolvedBadge identity;
    };
    // The behaviour colour of the bug type, and so the colour an identity badge falls back to.
    const AppearanceColor orange = AppearanceColor::system(SystemColor::orange);
    // Case by case: the label is trimmed and "teal" falls back to orange; an empty icon becomes
    // "tag" and #1E90FF splits into 30, 144 and 255, each divided by 255; " star.fill" keeps its
    // leading space, as icons are not trimmed; the last takes its image from svgIcon and, with no
    // colour, is orange.
    const Case cases[] = {
        {TavrineDisplay{u"  Acme  "_qs, std::nullopt, std::nullopt, std::nullopt, u"teal"_qs},
         ResolvedBadge{u"Acme"_qs, u"tag"_qs, std::nullopt, false, orange}},
        {TavrineDisplay{u"Acme"_qs, u""_qs, std::nullopt, std::nullopt, u"#1E90FF"_qs},
         ResolvedBadge{u"Acme"_qs, u"tag"_qs, std::nullopt, false,
                       AppearanceColor::rgb(30 / 255.0, 144 / 255.0, 1)}},
        {TavrineDisplay{u"Acme"_qs, u" star.fill"_qs, std::nullopt, std::nullopt, u"pink"_qs},
         ResolvedBadge{u"Acme"_qs, u" star.fill"_qs, std::nullopt, false,
                       AppearanceColor::system(SystemColor::pink)}},
        {TavrineDisplay{u"Acme"_qs, u"seal"_qs, u"assets/X.PNG"_qs, std::nullopt, std::nullopt},
         ResolvedBadge{u"Acme"_qs, u"seal"_qs, library + u"/assets/X.PNG"_qs, false, orange}},
    };
    for (const Case& c : cases) {
        // A bug, not the default note, so the orange fallback cannot be mistaken for the note's
        // purple.
        const ResolvedBadgeStack badges = stack(entry(c.display, TavrineItemType::bug));
        EXPECT_EQ(badges.identity, c.identity) << c.display.label->toStdString();
        EXPECT_EQ(badges.behavior.color, orange);
    }
}

TEST_F(ResolvedBadgeStackTest, BehaviourBadgesFollowTheSavedDefaultsAndTheirShippedImages) {
    // Has to come before the stacks are built, since it saves the defaults they read.
    TypeBadgeDefaultsStore::applyPreset(TypeBadgePreset::pixel, settings());
    // The bug's image ships; the note's does not, yet it stays a template and draws its icon.
    EXPECT_EQ(
        stack(entry(std::nullopt, TavrineItemType::bug)).behavior,
        (ResolvedBadge{u"Bug"_qs, u"number"_qs, resources.path() + u"/BadgeThemes/Pixel/pixel-bug.svg"_qs,
                       true, AppearanceColor::system(SystemColor::orange)}));
    EXPECT_EQ(stack(entry(std::nullopt)).behavior,
              (ResolvedBadge{u"Note"_qs, u"doc.text"_qs, std::nullopt, true,
                             AppearanceColor::system(SystemColor::purple)}));
    // A valid default with a colour the palette does not know takes the secondary colour.
    settings().setValue(TypeBadgeDefaultsStore::key(TavrineItemType::note),
                        QByteArray(R"({"label":"N","icon":"tag","color":"GREEN"})"));
    // The colour name is matched whatever its case: "GREEN" gives the system green.
    EXPECT_EQ(stack(entry(std::nullopt)).behavior.color, AppearanceColor::system(SystemColor::green));
}

TEST_F(ResolvedBadgeStackTest, IdentityImagesAreFollowedOnlyInsideTheLibraryFolder) {
    EXPECT_EQ(identityImage(u"assets/identity-badges/badge-1.png"_qs),
              library + u"/assets/identity-badges/badge-1.png"_qs);
    // Unlike theme paths, identity paths may contain "..": the path is tidied first, to
    // assets/X.PNG, and judged by where it ends.
    EXPECT_EQ(identityImage(u" assets/./identity-badges/../X.PNG "_qs), library + u"/assets/X.PNG"_qs);
    // The last path climbs out to the parent, returns into L and then steps up from X.PNG, ending
    // at the assets folder, which is no image. The gif exists and is refused for its type.
    for (const QString& refused :
         {u"../outside.png"_qs, temp.path() + u"/outside.png"_qs, u"/tmp/x.png"_qs, u"assets/x.gif"_qs,
          u"assets/missing.png"_qs, u"assets"_qs, u"  "_qs, u"assets/../../L/assets/X.PNG/.."_qs})
        EXPECT_EQ(identityImage(refused), std::nullopt) << refused.toStdString();
    // Climbing out and back in stays inside.
    EXPECT_EQ(identityImage(u"../L/assets/X.PNG"_qs), library + u"/assets/X.PNG"_qs);
}

TEST_F(ResolvedBadgeStackTest, ASymbolicLinkThatLeadsOutOfTheLibraryIsNotFollowed) {
    // The links must exist, hence ASSERT: with a missing link the refusals below would pass for
    // the wrong reason.
    ASSERT_TRUE(QFile::link(outside + u"/secret.png"_qs, library + u"/assets/escape.png"_qs));
    // Links a whole folder, so the path below it looks ordinary and only an earlier segment leads
    // outside.
    ASSERT_TRUE(QFile::link(outside, library + u"/assets/elsewhere"_qs));
    ASSERT_TRUE(QFile::link(library + u"/assets/X.PNG"_qs, library + u"/assets/inside.png"_qs));
    EXPECT_EQ(identityImage(u"assets/escape.png"_qs), std::nullopt);
    EXPECT_EQ(identityImage(u"assets/elsewhere/secret.png"_qs), std::nullopt);
    // A link that stays inside is accepted, and the result is the link's own path, not its
    // target's.
    EXPECT_EQ(identityImage(u"assets/inside.png"_qs), library + u"/assets/inside.png"_qs);

    // The library folder itself may be reached through a link.
    const QString linkedLibrary = temp.path() + u"/linked"_qs;
    ASSERT_TRUE(QFile::link(library, linkedLibrary));
    // The image really lies under L, so comparing its resolved path with the unresolved "linked"
    // folder would refuse it. The result still starts with the folder as it was given.
    EXPECT_EQ(libraryImagePath(linkedLibrary, u"assets/X.PNG"_qs), linkedLibrary + u"/assets/X.PNG"_qs);
    EXPECT_EQ(libraryImagePath(linkedLibrary, u"assets/escape.png"_qs), std::nullopt);
}

TEST_F(ResolvedBadgeStackTest, TheLibraryFolderIsFoundFromTheRelativePath) {
    EXPECT_EQ(ResolvedBadgeStack::importRoot(entry(std::nullopt)), library);
    EXPECT_EQ(ResolvedBadgeStack::importRoot(entry(std::nullopt, TavrineItemType::note, u"/Notes//a.md/"_qs)),
              library);
    // A file outside the folder it was imported from has just its name: its own folder counts.
    EXPECT_EQ(ResolvedBadgeStack::importRoot(entry(std::nullopt, TavrineItemType::note, u"a.md"_qs)),
              library + u"/Notes"_qs);
    // Three segments come off "/L/Commands/git/log.md", leaving "/L". The test creates no such
    // file, so the folder is found without it.
    TavrineItem deep = entry(std::nullopt, TavrineItemType::note, u"Commands/git/log.md"_qs);
    deep.sourcePath = u"/L/Commands/git/log.md"_qs;
    EXPECT_EQ(ResolvedBadgeStack::importRoot(deep), u"/L"_qs);

    // Only the svgIcon: used under the same rules.
    const TavrineDisplay svgOnly{u"Acme"_qs, std::nullopt, u"assets/X.PNG"_qs, std::nullopt, std::nullopt};
    EXPECT_EQ(ResolvedBadgeStack::identityImagePath(entry(svgOnly)), library + u"/assets/X.PNG"_qs);
    // The svgIcon file exists and the imageIcon file does not. The result is still empty, so a set
    // imageIcon is final and a missing file does not fall back to svgIcon.
    const TavrineDisplay both{u"Acme"_qs, std::nullopt, u"assets/X.PNG"_qs, u"assets/missing.png"_qs,
                              std::nullopt};
    EXPECT_EQ(ResolvedBadgeStack::identityImagePath(entry(both)), std::nullopt) << "the imageIcon wins";
}

} // namespace
