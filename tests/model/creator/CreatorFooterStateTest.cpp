/*
 * Checks what the creator's footer shows: its state line, whether Create and Cancel can be
 * pressed, and the file the entry would be saved as. The small functions behind these are tested
 * alone, then creatorFooterState() is given a draft made by outputDraft(), the save's error, the
 * saving flag and the library folder. The destination depends on which names are taken, so those
 * tests put real files in a temporary folder. The validation rows apply edits to one draft in
 * sequence, so their order matters.
 */
#include "model/creator/CreatorFooterState.h"
#include "model/creator/CreatorState.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

TEST(CreatorStateLineTest, AnErrorComesBeforeTheDraftsProblemWhichComesBeforeReady) {
    using Kind = CreatorStateLine::Kind;
    // All four combinations of error and draft problem are covered. With both present the error's
    // text is shown and the problem is left out.
    EXPECT_EQ(creatorStateLine(u"Disk full."_qs, u"Name is required."_qs),
              (CreatorStateLine{Kind::error, u"Disk full."_qs}));
    EXPECT_EQ(creatorStateLine(u"Disk full."_qs, std::nullopt),
              (CreatorStateLine{Kind::error, u"Disk full."_qs}));
    EXPECT_EQ(creatorStateLine(std::nullopt, u"Name is required."_qs),
              (CreatorStateLine{Kind::validation, u"Name is required."_qs}));
    EXPECT_EQ(creatorStateLine(std::nullopt, std::nullopt),
              (CreatorStateLine{Kind::ready, u"Ready to create"_qs}));
}

TEST(CreatorButtonsTest, CreateNeedsAValidDraftAndNoSaveWhileCancelIsRefusedOnlyWhileSaving) {
    // Create depends on the saving flag and on the draft; cancelling takes the saving flag alone,
    // so an invalid draft cannot block it.
    EXPECT_TRUE(creatorCreateEnabled(false, std::nullopt));
    EXPECT_FALSE(creatorCreateEnabled(true, std::nullopt));
    EXPECT_FALSE(creatorCreateEnabled(false, u"Name is required."_qs));
    // A fresh draft does not validate, and it can still be cancelled.
    EXPECT_TRUE(creatorCancelEnabled(false));
    EXPECT_FALSE(creatorCancelEnabled(true));
}

struct DestinationCase {
    QString path;
    QString root;
    QString shown;
};

void PrintTo(const DestinationCase& c, std::ostream* out) {
    *out << c.path.toStdString() << " in " << c.root.toStdString();
}

class DestinationTextTest : public ::testing::TestWithParam<DestinationCase> {};

// The root comes off with or without its closing slash. For /kb/Commands/kb/x.md under /kb the
// leading /kb/ goes and the later one stays, giving Commands/kb/x.md.
TEST_P(DestinationTextTest, TakesTheLibraryFolderOffTheFrontOnce) {
    EXPECT_EQ(creatorDestinationText(GetParam().path, GetParam().root), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DestinationTextTest,
    ::testing::Values(
        DestinationCase{u"/home/a/kb/Commands/entry.md"_qs, u"/home/a/kb"_qs, u"Commands/entry.md"_qs},
        DestinationCase{u"/home/a/kb/Commands/entry.md"_qs, u"/home/a/kb/"_qs, u"Commands/entry.md"_qs},
        // A topic path that repeats the library's path stays whole.
        DestinationCase{u"/kb/Commands/kb/x.md"_qs, u"/kb"_qs, u"Commands/kb/x.md"_qs},
        DestinationCase{u"/kb/Notes/home/kb/x.md"_qs, u"/kb"_qs, u"Notes/home/kb/x.md"_qs},
        DestinationCase{u"/lib/Commands/lib/Commands/a.md"_qs, u"/lib"_qs, u"Commands/lib/Commands/a.md"_qs},
        DestinationCase{u"/Commands/a.md"_qs, u"/"_qs, u"Commands/a.md"_qs},
        // Only a whole folder name is the library: /kb is not the start of /kb2.
        DestinationCase{u"/kb2/Commands/a.md"_qs, u"/kb"_qs, u"/kb2/Commands/a.md"_qs}));

// A library folder with files, as the footer asks it which name is free.
class FooterStateTest : public ::testing::Test {
protected:
    // Creates an empty file, with its folders, so that the name counts as taken. The contents do
    // not matter.
    void touch(const QString& relative) {
        const QString path = root.path() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Nothing is kept between calls, so a test changes the state or the folder and asks again;
    // taken names are looked up anew.
    CreatorFooterState footer(const CreatorState& state) {
        return creatorFooterState(outputDraft(state, {}), state.errorMessage, state.isSaving, root.path());
    }

    QTemporaryDir root;
};

TEST_F(FooterStateTest, AFreshDraftNeedsANameCannotBeCreatedAndGoesToCommandsEntry) {
    const CreatorFooterState shown = footer(CreatorState::initial());
    EXPECT_EQ(shown.stateLine,
              (CreatorStateLine{CreatorStateLine::Kind::validation, u"Name is required."_qs}));
    EXPECT_FALSE(shown.createEnabled);
    EXPECT_TRUE(shown.cancelEnabled);
    // Without a name the file is called entry, and the type of a fresh draft gives the Commands
    // folder.
    EXPECT_EQ(shown.destination, u"Commands/entry.md"_qs);
}

TEST_F(FooterStateTest, TheDestinationFollowsTheTypeTopicsAndNameAndSkipsTakenNames) {
    CreatorState state = CreatorState::initial();
    state.draft.name = u"Disk Usage!"_qs;
    state.draft.topicPath = u"Linux / Storage"_qs;
    // Each topic between slashes is trimmed and becomes a folder with its capitals kept, while the
    // name is lower-cased, its space turned into a hyphen and the exclamation mark dropped.
    EXPECT_EQ(footer(state).destination, u"Commands/Linux/Storage/disk-usage.md"_qs);
    touch(u"Commands/Linux/Storage/disk-usage.md"_qs);
    // The first taken name leads to -2, not -1, and the number goes up until a name is free.
    EXPECT_EQ(footer(state).destination, u"Commands/Linux/Storage/disk-usage-2.md"_qs);
    touch(u"Commands/Linux/Storage/disk-usage-2.md"_qs);
    EXPECT_EQ(footer(state).destination, u"Commands/Linux/Storage/disk-usage-3.md"_qs);

    // A bug is named after its bug ID, in the Bugs folder.
    state.draft.type = TavrineItemType::bug;
    state.draft.topicPath.clear();
    state.draft.bugID = u"BUG-7"_qs;
    EXPECT_EQ(footer(state).destination, u"Bugs/bug-7.md"_qs);
    // A bug ID of blanks counts as none, so the name is used again. It carries no number because
    // nothing is taken in the Bugs folder.
    state.draft.bugID = u"  "_qs;
    EXPECT_EQ(footer(state).destination, u"Bugs/disk-usage.md"_qs);

    // Without a library folder there is nothing to show.
    EXPECT_TRUE(
        creatorFooterState(outputDraft(state, {}), std::nullopt, false, std::nullopt).destination.isEmpty());
}

TEST_F(FooterStateTest, ASaveDisablesBothButtonsAndItsErrorReplacesTheStateLine) {
    CreatorState state = CreatorState::initial();
    state.draft.name = u"List"_qs;
    state.draft.command = u"ls"_qs;
    EXPECT_EQ(footer(state).stateLine.kind, CreatorStateLine::Kind::ready);
    EXPECT_TRUE(footer(state).createEnabled);

    // The draft is still valid here, so it is the saving flag alone that turns both buttons off.
    state.isSaving = true;
    EXPECT_FALSE(footer(state).createEnabled);
    EXPECT_FALSE(footer(state).cancelEnabled);

    state.isSaving = false;
    state.errorMessage = u"Could not create the folder /kb/Commands."_qs;
    EXPECT_EQ(footer(state).stateLine, (CreatorStateLine{CreatorStateLine::Kind::error,
                                                         u"Could not create the folder /kb/Commands."_qs}));
    // Create is available again while the draft validates.
    EXPECT_TRUE(footer(state).createEnabled);
    // Create looks at the draft itself and not at the state line: with the command gone the button
    // is off, although the line still shows the save's error.
    state.draft.command.clear();
    EXPECT_FALSE(footer(state).createEnabled);
    EXPECT_EQ(footer(state).stateLine.kind, CreatorStateLine::Kind::error);
}

struct ValidationStep {
    const char* what;
    std::function<void(CreatorState&)> edit;
    // No value means the draft is expected to validate, and the ready text is compared instead.
    std::optional<QString> message;
};

void PrintTo(const ValidationStep& step, std::ostream* out) {
    *out << step.what;
}

class ValidationProgressTest : public ::testing::TestWithParam<std::vector<ValidationStep>> {};

// Each row is a sequence of edits, each followed by the state line it must show.
TEST_P(ValidationProgressTest, TheStateLineFollowsEachEdit) {
    // One state lasts through the whole row, so each edit builds on the ones before; another row
    // starts again from the initial draft.
    CreatorState state = CreatorState::initial();
    for (const ValidationStep& step : GetParam()) {
        step.edit(state);
        const CreatorStateLine line =
            creatorFooterState(outputDraft(state, {}), std::nullopt, false, {}).stateLine;
        EXPECT_EQ(line.text, step.message.value_or(creatorReadyText)) << "after " << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, ValidationProgressTest,
    ::testing::Values(
        std::vector<ValidationStep>{
            {"nothing", [](CreatorState&) {}, u"Name is required."_qs},
            {"a blank name", [](CreatorState& s) { s.draft.name = u" \n"_qs; }, u"Name is required."_qs},
            {"a name", [](CreatorState& s) { s.draft.name = u"x"_qs; }, u"Command is required."_qs},
            {"a blank command", [](CreatorState& s) { s.draft.command = u"  "_qs; }, u"Command is required."_qs},
            {"a command", [](CreatorState& s) { s.draft.command = u"echo"_qs; }, std::nullopt}},
        std::vector<ValidationStep>{
            {"group type",
             [](CreatorState& s) {
                 s.draft.type = TavrineItemType::commandGroup;
                 // The name is filled in the same step, so that the message shown is the type's
                 // own and not the one for a missing name.
                 s.draft.name = u"g"_qs;
             },
             u"At least one command variant is required."_qs},
            {"a second blank variant",
             [](CreatorState& s) {
                 addVariant(s.draft);
                 // One variant with a command is enough and another may stay blank. A tab counts
                 // as blank, so the group validates only after the next step fills this variant.
                 s.draft.commands[1].command = u"\t"_qs;
             },
             u"At least one command variant is required."_qs},
            {"a command in the second",
             [](CreatorState& s) { s.draft.commands[1].command = u"tar xf a.tar"_qs; }, std::nullopt},
            {"the command of the other type",
             [](CreatorState& s) {
                 s.draft.commands[1].command.clear();
                 // The single command belongs to the command type, so filling it must not satisfy
                 // a group.
                 s.draft.command = u"not a variant"_qs;
             },
             u"At least one command variant is required."_qs}},
        std::vector<ValidationStep>{
            {"bug type",
             [](CreatorState& s) {
                 s.draft.type = TavrineItemType::bug;
                 s.draft.name = u"b"_qs;
             },
             u"Bug ID is required."_qs},
            {"a bug ID", [](CreatorState& s) { s.draft.bugID = u"BUG-1"_qs; }, std::nullopt}},
        std::vector<ValidationStep>{
            {"script type",
             [](CreatorState& s) {
                 s.draft.type = TavrineItemType::script;
                 // The language is checked before the script, so the empty script is reported only
                 // once a language is set.
                 s.draft.name = u"s"_qs;
             },
             u"Language is required."_qs},
            {"a language", [](CreatorState& s) { s.draft.scriptLanguage = u"bash"_qs; }, u"Script is required."_qs},
            {"a script", [](CreatorState& s) { s.draft.script = u"echo hi"_qs; }, std::nullopt}},
        std::vector<ValidationStep>{
            {"note type",
             [](CreatorState& s) {
                 s.draft.type = TavrineItemType::note;
                 // A note's content is the notes field, where line breaks and spaces alone do not
                 // count.
                 s.draft.name = u"n"_qs;
             },
             u"Markdown content is required."_qs},
            {"blank Markdown", [](CreatorState& s) { s.draft.notes = u"\n\n "_qs; }, u"Markdown content is required."_qs},
            {"Markdown", [](CreatorState& s) { s.draft.notes = u"# Title"_qs; }, std::nullopt},
            // Tags and aliases are never checked.
            {"odd tags", [](CreatorState& s) { s.tagsText = u",,,"_qs; }, std::nullopt}}));

TEST(CreationFailedStatusTest, NamesWhatFailed) {
    EXPECT_EQ(creationFailedStatus(u"Disk full."_qs), u"Could not create the entry: Disk full."_qs);
}

} // namespace
