/*
 * Checks the state behind a form for new entries: how typed list text becomes pieces, what a fresh
 * state holds, how a state and a list of badges become the output draft, and how command variants
 * come and go. The list texts run as a table through one parameterized test. The other tests build
 * a state, draft or badge list and change it in steps, so the order of statements within them
 * matters.
 */
#include "model/creator/CreatorState.h"

#include "QtPrinters.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// One typed text and the pieces expected from it, in order and with duplicates kept.
struct ListCase {
    QString text;
    QStringList pieces;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListCase. It makes a failing case show its text.
void PrintTo(const ListCase& c, std::ostream* out) {
    *out << '\'' << c.text.toStdString() << '\'';
}

class ListFromTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListFromTest, SplitsAtCommasAndTrimsEachPiece) {
    EXPECT_EQ(listFrom(GetParam().text), GetParam().pieces);
}

// In the first case the commas give " alpha", " beta ", "" and "gamma "; trimming and dropping the
// empty piece leaves three. Text with nothing but commas and spaces gives an empty list, not a
// list of empty strings. Pieces that are equal, or differ only in case, all stay.
INSTANTIATE_TEST_SUITE_P(
    Texts, ListFromTest,
    ::testing::Values(ListCase{u" alpha, beta ,,gamma "_qs, {u"alpha"_qs, u"beta"_qs, u"gamma"_qs}},
                      ListCase{u"ops, ops"_qs, {u"ops"_qs, u"ops"_qs}},
                      ListCase{u"Ops, ops"_qs, {u"Ops"_qs, u"ops"_qs}}, ListCase{u""_qs, {}},
                      ListCase{u" , ,, "_qs, {}}, ListCase{u",,,"_qs, {}},
                      ListCase{u"disk usage, io"_qs, {u"disk usage"_qs, u"io"_qs}},
                      // Line breaks next to a comma are trimmed like spaces.
                      ListCase{u"one\n,\ntwo\r\n,\tthree"_qs, {u"one"_qs, u"two"_qs, u"three"_qs}},
                      ListCase{u"single"_qs, {u"single"_qs}},
                      ListCase{u"\u00e9t\u00e9 ,  \U0001F680 "_qs, {u"\u00e9t\u00e9"_qs, u"\U0001F680"_qs}}));

TEST(CreatorStateTest, StartsAsACommandWithOneEmptyVariant) {
    const CreatorState state = CreatorState::initial();
    EXPECT_EQ(state.draft.type, TavrineItemType::command);
    // Fatal on failure, because front() on an empty list is undefined.
    ASSERT_EQ(state.draft.commands.size(), 1u);
    const TavrineCommand& variant = state.draft.commands.front();
    // The anchors matter: match() searches anywhere in the text, so without them an id with braces
    // or extra characters would pass. Lowercase hex digits fail too.
    EXPECT_TRUE(
        QRegularExpression(u"^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"_qs).match(variant.id).hasMatch())
        << variant.id.toString().toStdString();
    EXPECT_TRUE(variant.name.isEmpty() && variant.command.isEmpty() && variant.expectedOutput.isEmpty());

    // Everything else is empty.
    TavrineEntryDraft expected;
    // The variant's id differs from state to state, so it is taken over from the draft under test.
    // The comparison then covers the other fields against a default draft.
    expected.commands = state.draft.commands;
    EXPECT_EQ(state.draft, expected);
    EXPECT_TRUE(state.tagsText.isEmpty() && state.aliasesText.isEmpty());
    EXPECT_FALSE(state.selectedIdentityBadgeID || state.errorMessage || state.isSaving ||
                 state.showOptionalFields);

    // Each opening makes its own variant.
    EXPECT_NE(CreatorState::initial().draft.commands.front().id, variant.id);
}

// The icon and colour are fixed, so tests vary only the id, label and image.
IdentityBadgePreset badge(const QString& id, const QString& label,
                          std::optional<QString> image = std::nullopt) {
    return IdentityBadgePreset{id, label, u"shippingbox"_qs, std::move(image), u"orange"_qs};
}

TEST(CreatorStateTest, OutputDraftTakesListsAndTheChosenBadgeAndKeepsTheRestAsTyped) {
    CreatorState state = CreatorState::initial();
    state.draft.name = u"  Spaced name  "_qs;
    state.draft.command = u" ls -la \n"_qs;
    // The draft is still a command here, so this field belongs to another type and must survive
    // all the same.
    state.draft.bugID = u"kept under every type"_qs;
    // The trailing comma makes an empty third piece, which is dropped, while the space inside
    // "disk usage" stays.
    state.tagsText = u"ops, disk usage,"_qs;
    state.aliasesText = u" ll "_qs;
    const QList<IdentityBadgePreset> badges{badge(u"A"_qs, u"Apple"_qs),
                                            badge(u"B"_qs, u"Vendor"_qs, u"assets/v.png"_qs)};

    TavrineEntryDraft draft = outputDraft(state, badges);
    EXPECT_EQ(draft.tags, (QStringList{u"ops"_qs, u"disk usage"_qs}));
    EXPECT_EQ(draft.aliases, QStringList{u"ll"_qs});
    EXPECT_FALSE(draft.display.has_value());
    // Nothing else is trimmed or dropped: that is the writer's business.
    EXPECT_EQ(draft.name, state.draft.name);
    EXPECT_EQ(draft.command, state.draft.command);
    EXPECT_EQ(draft.bugID, state.draft.bugID);

    // The state holds only the badge's id; its label, icon, image and colour are looked up in the
    // list passed in.
    state.selectedIdentityBadgeID = u"B"_qs;
    draft = outputDraft(state, badges);
    ASSERT_TRUE(draft.display.has_value());
    EXPECT_EQ(draft.display->label, u"Vendor"_qs);
    EXPECT_EQ(draft.display->icon, u"shippingbox"_qs);
    EXPECT_EQ(draft.display->imageIcon, u"assets/v.png"_qs);
    EXPECT_EQ(draft.display->color, u"orange"_qs);
    EXPECT_FALSE(draft.display->svgIcon.has_value());

    // Back to no identity.
    state.selectedIdentityBadgeID.reset();
    EXPECT_FALSE(outputDraft(state, badges).display.has_value());
}

TEST(CreatorStateTest, ADeletedBadgeGivesNoDisplayUntilItReturns) {
    const std::optional<QString> chosen = u"B"_qs;
    const QList<IdentityBadgePreset> withBadge{badge(u"A"_qs, u"Apple"_qs), badge(u"B"_qs, u"Vendor"_qs)};
    const QList<IdentityBadgePreset> without{badge(u"A"_qs, u"Apple"_qs)};
    EXPECT_EQ(displayValue(chosen, withBadge)->label, u"Vendor"_qs);
    // The choice itself is untouched by the missing badge, so the same id resolves again once the
    // badge is back in the list.
    EXPECT_FALSE(displayValue(chosen, without).has_value());
    // No pill is selected then, not even the no-identity pill.
    EXPECT_FALSE(identityChoiceSelected(chosen, std::nullopt));
    EXPECT_FALSE(identityChoiceSelected(chosen, u"A"_qs));
    EXPECT_TRUE(identityChoiceSelected(chosen, u"B"_qs));
    EXPECT_TRUE(identityChoiceSelected(std::nullopt, std::nullopt));
    // The first badge with the id wins.
    const QList<IdentityBadgePreset> twice{badge(u"B"_qs, u"First"_qs), badge(u"B"_qs, u"Second"_qs)};
    EXPECT_EQ(displayValue(chosen, twice)->label, u"First"_qs);
}

TEST(CreatorStateTest, VariantsAreAddedAtTheEndAndRemovedByPositionButNeverTheLast) {
    TavrineEntryDraft draft = CreatorState::initial().draft;
    EXPECT_FALSE(canRemoveVariants(draft));
    // Removing the only variant does nothing, so the draft keeps at least one.
    removeVariant(draft, 0);
    ASSERT_EQ(draft.commands.size(), 1u);

    draft.commands[0].command = u"first"_qs;
    addVariant(draft);
    ASSERT_EQ(draft.commands.size(), 2u);
    EXPECT_TRUE(draft.commands[1].command.isEmpty());
    EXPECT_NE(draft.commands[1].id, draft.commands[0].id);
    draft.commands[1].command = u"second"_qs;
    EXPECT_TRUE(canRemoveVariants(draft));

    // Positions past the end and negative ones are ignored.
    removeVariant(draft, 5);
    removeVariant(draft, -1);
    ASSERT_EQ(draft.commands.size(), 2u);
    // Removing the first of two moves "second" to the front, which shows that the position decides
    // and not the order of adding.
    removeVariant(draft, 0);
    ASSERT_EQ(draft.commands.size(), 1u);
    EXPECT_EQ(draft.commands[0].command, u"second"_qs);
    EXPECT_FALSE(canRemoveVariants(draft));
}

} // namespace
