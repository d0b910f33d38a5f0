// Saving: what the footer shows while a save runs and after it fails, that the draft sent is the one
// of the press, and that a failure after the creator closed still reaches the status line.

#include "CreatorTestSupport.h"

#include "core/library/MarkdownParser.h"

#include <QDir>
#include <QFile>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Fills the two fields a command cannot be created without, so Create is enabled afterwards. The
// name also decides the file: "First" becomes Commands/first.md.
void fillCommand(const CreatorHarness& harness, const QString& name) {
    harness.typeInto(harness.field(u"Name"_qs), name);
    harness.typeInto(harness.editor(u"Command"_qs), u"ls -la"_qs);
}

TEST(CreatorSave, ASavedEntryIsTheDraftAndClosesTheCreator) {
    CreatorHarness harness({.inPanel = true});
    ASSERT_NE(harness.overlay(), nullptr);
    harness.chooseType(TavrineItemType::bug);
    harness.typeInto(harness.field(u"Name"_qs), u"Login loops"_qs);
    harness.typeInto(harness.field(u"Topic path"_qs), u"Web/Auth"_qs);
    // Tags are split at commas, trimmed, and dropped when empty, so this text leaves just "auth"
    // and "cookies".
    harness.typeInto(harness.field(u"Tags"_qs), u" auth, cookies ,, "_qs);
    harness.typeInto(harness.field(u"Bug ID"_qs), u"AUTH-12"_qs);
    harness.typeInto(harness.editor(u"Workaround"_qs), u"Clear cookies."_qs);
    // A bug's file is named after its ID in lower case, not after its name, and the topic path
    // becomes folders under Bugs.
    EXPECT_EQ(harness.destination(), u"Bugs/Web/Auth/auth-12.md"_qs);
    harness.click(harness.createButton());
    harness.settle();

    EXPECT_FALSE(harness.model().search().creatorIsOpen());
    EXPECT_EQ(harness.overlay(), nullptr);
    EXPECT_EQ(harness.model().statusText(), u"Created Login loops"_qs);
    const QString path = harness.libraryFolder() + u"/Bugs/Web/Auth/auth-12.md"_qs;
    ASSERT_TRUE(QFile::exists(path));
    // Reads the entry back from the disk, so the writer and the parser are both checked and not
    // merely the draft.
    const TavrineItem item = harness.library().parse(path, harness.libraryFolder());
    EXPECT_EQ(item.type, TavrineItemType::bug);
    EXPECT_EQ(item.name, u"Login loops"_qs);
    EXPECT_EQ(item.bugID, u"AUTH-12"_qs);
    EXPECT_EQ(item.workaround, u"Clear cookies."_qs);
    EXPECT_EQ(item.tags, (QStringList{u"auth"_qs, u"cookies"_qs}));
}

TEST(CreatorSave, WhileSavingBothButtonsWaitAndAFailureShowsInRedUntilTheNextPress) {
    CreatorHarness harness;
    fillCommand(harness, u"List"_qs);
    // Must come before the click, or the save could finish before its halfway state is read. The
    // failure set next is what the held write reports once released.
    harness.library().hold();
    harness.library().failWith(u"Could not create the folder /kb/Commands."_qs);
    harness.click(harness.createButton());
    // The write does not have to start within the click, so wait until the library has counted it
    // before looking at the buttons.
    EXPECT_TRUE(waitUntil([&] { return harness.library().writes() == 1; }));
    EXPECT_TRUE(harness.overlay()->state().isSaving);
    EXPECT_TRUE(harness.createButton()->isBusy());
    EXPECT_FALSE(harness.createButton()->isEnabled());
    EXPECT_FALSE(harness.cancelButton()->isEnabled());
    // The close button stays, and a second press of any kind saves nothing more.
    EXPECT_TRUE(harness.find(u"creatorClose"_qs)->isEnabled());
    harness.press(Qt::Key_Return, Qt::ControlModifier);
    // Calls past the disabled button, so save itself has to refuse while isSaving is set.
    harness.overlay()->save();

    harness.library().release();
    harness.settle();
    // Counted after the release, so that a second write queued behind the held one would show.
    EXPECT_EQ(harness.library().writes(), 1);
    EXPECT_FALSE(harness.overlay()->state().isSaving);
    EXPECT_EQ(harness.stateLine(), u"Could not create the folder /kb/Commands."_qs);
    EXPECT_EQ(harness.footer()->state().stateLine.kind, CreatorStateLine::Kind::error);
    EXPECT_EQ(harness.footer()->stateLine()->color(), AppearanceColor::system(SystemColor::red));
    EXPECT_TRUE(harness.createButton()->isEnabled());
    EXPECT_TRUE(harness.cancelButton()->isEnabled());
    EXPECT_TRUE(harness.model().search().creatorIsOpen());
    // The form is as it was.
    EXPECT_EQ(harness.field(u"Name"_qs)->text(), u"List"_qs);

    // Editing keeps the message; the next press clears it before its attempt.
    harness.typeInto(harness.field(u"Name"_qs), u" all"_qs);
    EXPECT_EQ(harness.stateLine(), u"Could not create the folder /kb/Commands."_qs);
    harness.library().hold();
    // Takes the failure away again, so the second attempt succeeds.
    harness.library().failWith(std::nullopt);
    harness.click(harness.createButton());
    EXPECT_TRUE(waitUntil([&] { return harness.library().writes() == 2; }));
    // Read while the second write is still held: the old error must already be gone, not just
    // replaced by the result.
    EXPECT_EQ(harness.stateLine(), u"Ready to create"_qs);
    harness.library().release();
    harness.settle();
    EXPECT_FALSE(harness.model().search().creatorIsOpen());
    EXPECT_TRUE(QFile::exists(harness.libraryFolder() + u"/Commands/list-all.md"_qs));
}

TEST(CreatorSave, ALongErrorIsCutAfterTwoLines) {
    CreatorHarness harness;
    fillCommand(harness, u"List"_qs);
    // Twelve times 33 characters makes 396, far more than two footer lines hold.
    const QString longError = QString(u"Could not write the file because "_qs).repeated(12);
    harness.library().failWith(longError);
    harness.click(harness.createButton());
    harness.settle();
    TextLabel* line = harness.footer()->stateLine();
    // The label keeps the whole message; the cut is made just in the lines it shows.
    EXPECT_EQ(line->text(), longError);
    EXPECT_EQ(line->lineCount(), 2);
    EXPECT_TRUE(line->shownLines().back().endsWith(u'\u2026'));
    EXPECT_LE(line->height(), 2 * QFontMetrics(line->font()).lineSpacing() + 2);
}

TEST(CreatorSave, EditsAfterThePressDoNotReachTheSavedEntry) {
    CreatorHarness harness;
    fillCommand(harness, u"First"_qs);
    harness.library().hold();
    harness.click(harness.createButton());
    EXPECT_TRUE(waitUntil([&] { return harness.library().writes() == 1; }));
    // Typed while the write is held. The entry must keep the name it had at the press, so the save
    // may not read the form again when it finishes.
    harness.typeInto(harness.field(u"Name"_qs), u" and more"_qs);
    harness.library().release();
    harness.settle();
    EXPECT_EQ(harness.library().written().front().name, u"First"_qs);
    EXPECT_TRUE(QFile::exists(harness.libraryFolder() + u"/Commands/first.md"_qs));
}

TEST(CreatorSave, AFailureAfterTheCreatorClosedStillReachesTheStatusLine) {
    CreatorHarness harness({.inPanel = true});
    fillCommand(harness, u"Lost"_qs);
    harness.library().hold();
    harness.library().failWith(u"The disk is full."_qs);
    harness.click(harness.createButton());
    EXPECT_TRUE(waitUntil([&] { return harness.library().writes() == 1; }));
    // Closed while it saves; a fresh creator is open when the answer comes.
    harness.press(Qt::Key_Escape);
    // The overlay is gone while its save still runs, so the result has to travel through the model
    // and not through the widget.
    EXPECT_EQ(harness.overlay(), nullptr);
    CreatorOverlay* reopened = harness.openFromPanel();
    ASSERT_NE(reopened, nullptr);
    harness.library().release();
    harness.settle();
    // The status line puts its own words before the library's message, whereas the footer shows
    // the message bare.
    EXPECT_EQ(harness.model().statusText(), u"Could not create the entry: The disk is full."_qs);
    // The new creator starts afresh and shows nothing of the old save.
    EXPECT_EQ(harness.stateLine(), u"Name is required."_qs);
    EXPECT_FALSE(harness.overlay()->state().isSaving);
    // A failed write leaves nothing behind, not even the Commands folder.
    EXPECT_TRUE(QDir(harness.libraryFolder()).isEmpty());
}

TEST(CreatorSave, ASaveThatSucceedsAfterTheCreatorClosedIsStillCreated) {
    CreatorHarness harness({.inPanel = true});
    fillCommand(harness, u"Kept"_qs);
    harness.library().hold();
    harness.click(harness.createButton());
    EXPECT_TRUE(waitUntil([&] { return harness.library().writes() == 1; }));
    // Closing the creator does not cancel a write that has begun.
    harness.press(Qt::Key_Escape);
    harness.library().release();
    harness.settle();
    EXPECT_EQ(harness.model().statusText(), u"Created Kept"_qs);
    EXPECT_TRUE(QFile::exists(harness.libraryFolder() + u"/Commands/kept.md"_qs));
    // The late success reports itself in the status line but must not bring the creator back.
    EXPECT_FALSE(harness.model().search().creatorIsOpen());
}

TEST(CreatorSave, TheDestinationMovesOnOnceItsFileExists) {
    CreatorHarness harness;
    harness.typeInto(harness.field(u"Name"_qs), u"Twice"_qs);
    // The path is worked out from the name alone, even while the missing command still keeps
    // Create disabled.
    EXPECT_EQ(harness.destination(), u"Commands/twice.md"_qs);
    QDir().mkpath(harness.libraryFolder() + u"/Commands"_qs);
    QFile existing(harness.libraryFolder() + u"/Commands/twice.md"_qs);
    // An empty file is enough, because the path depends on the file being there and not on what it
    // holds.
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The file was made behind the creator's back, so an edit, here in another field, comes before
    // the path is read again.
    harness.typeInto(harness.editor(u"Command"_qs), u"x"_qs);
    // The taken name gets a number, starting at 2, so the existing file is not overwritten.
    EXPECT_EQ(harness.destination(), u"Commands/twice-2.md"_qs);
}

} // namespace
