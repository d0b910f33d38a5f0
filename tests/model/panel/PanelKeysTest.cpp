/*
 * Covers the two steps from a key press to what the panel does. First panelKeyCommand turns a key
 * and its modifiers into a command, or into nothing when the panel should leave the key alone.
 * Then panelKeyAction picks an action from that command and the open overlays. Each step has its
 * own table, and a last test chains them while updating the state between presses.
 */
#include "model/panel/PanelKeys.h"
#include "support/TableRows.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// An empty command means the key is not one of the panel's.
struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    std::optional<PanelKeyCommand> command;
};

// The modifiers are printed as their raw flag bits, since the key alone does not tell rows such as
// plain and shifted Escape apart.
void PrintTo(const KeyCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "key", c.key, "modifiers", c.modifiers.toInt());
}

class PanelKeyCommandTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PanelKeyCommandTest, ReadsTheKey) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(panelKeyCommand(c.key, c.modifiers), c.command);
}

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;

// Shift is ignored for Escape, Return and Enter but not for the arrows. The keypad modifier has to
// be ignored too, because Qt sets it on keypad keys: without that, the keypad's Enter would not
// submit.
INSTANTIATE_TEST_SUITE_P(
    Keys, PanelKeyCommandTest,
    ::testing::Values(KeyCase{Qt::Key_Escape, none, PanelKeyCommand::exit},
                      KeyCase{Qt::Key_Escape, Qt::ShiftModifier, PanelKeyCommand::exit},
                      KeyCase{Qt::Key_Return, none, PanelKeyCommand::submit},
                      KeyCase{Qt::Key_Return, Qt::ShiftModifier, PanelKeyCommand::submit},
                      KeyCase{Qt::Key_Enter, Qt::KeypadModifier, PanelKeyCommand::submit},
                      KeyCase{Qt::Key_Up, none, PanelKeyCommand::moveUp},
                      KeyCase{Qt::Key_Down, none, PanelKeyCommand::moveDown},
                      KeyCase{Qt::Key_Down, Qt::KeypadModifier, PanelKeyCommand::moveDown},
                      KeyCase{Qt::Key_Left, none, PanelKeyCommand::moveLeft},
                      KeyCase{Qt::Key_Right, none, PanelKeyCommand::moveRight},
                      // Shift with an arrow selects text in the field.
                      KeyCase{Qt::Key_Up, Qt::ShiftModifier, std::nullopt},
                      KeyCase{Qt::Key_Left, Qt::ShiftModifier, std::nullopt},
                      // With Control, Alt or Meta a key is another command.
                      KeyCase{Qt::Key_Return, Qt::ControlModifier, std::nullopt},
                      KeyCase{Qt::Key_Escape, Qt::AltModifier, std::nullopt},
                      KeyCase{Qt::Key_Down, Qt::MetaModifier, std::nullopt},
                      KeyCase{Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
                      KeyCase{Qt::Key_Tab, none, std::nullopt}, KeyCase{Qt::Key_A, none, std::nullopt},
                      KeyCase{Qt::Key_Backspace, none, std::nullopt}));

// One cell of the decision table: a command, met in a state, leads to an action. A::none is a real
// expected result, not a placeholder.
struct ActionCase {
    PanelKeyCommand command;
    PanelKeyState state;
    PanelKeyAction action;
};

// The command is printed as its number in the enum; the three flags are spelled out because
// several rows share a command and differ only in state.
void PrintTo(const ActionCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "command", static_cast<int>(c.command), "creatorIsOpen",
                                  c.state.creatorIsOpen, "detailIsShown", c.state.detailIsShown,
                                  "filterDraftIsOpen", c.state.filterDraftIsOpen);
}

class PanelKeyActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(PanelKeyActionTest, ActsByThePanelsState) {
    const ActionCase& c = GetParam();
    EXPECT_EQ(panelKeyAction(c.command, c.state), c.action);
}

// State: creator open, detail shown, filter draft open.
constexpr PanelKeyState plain{false, false, false};
// The flags are positional, so a change in the order of PanelKeyState's fields would silently
// alter the meaning of these constants and of the rows that use them.
constexpr PanelKeyState creator{true, false, false};
constexpr PanelKeyState detail{false, true, false};
constexpr PanelKeyState both{true, true, false};
constexpr PanelKeyState draftOpen{false, false, true};
constexpr PanelKeyState draftUnderDetail{false, true, true};
constexpr PanelKeyState draftUnderCreator{true, false, true};

using C = PanelKeyCommand;
using A = PanelKeyAction;

// The two keys rank the draft differently. Return commits an open draft even under the creator or
// the detail, whereas Escape pays it no attention: with only a draft open it closes the panel.
// Left and right give no action even in the plain state.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelKeyActionTest,
    ::testing::Values(
        // Escape: the creator first, then the panel when no detail is shown, else the detail.
        ActionCase{C::exit, both, A::closeCreator}, ActionCase{C::exit, creator, A::closeCreator},
        ActionCase{C::exit, detail, A::closeDetail}, ActionCase{C::exit, plain, A::closePanel},
        ActionCase{C::exit, draftOpen, A::closePanel}, ActionCase{C::exit, draftUnderDetail, A::closeDetail},
        // Arrows move the selection only while no overlay is shown.
        ActionCase{C::moveUp, plain, A::moveSelectionUp},
        ActionCase{C::moveDown, plain, A::moveSelectionDown},
        ActionCase{C::moveDown, draftOpen, A::moveSelectionDown}, ActionCase{C::moveUp, detail, A::none},
        ActionCase{C::moveDown, creator, A::none}, ActionCase{C::moveDown, both, A::none},
        ActionCase{C::moveLeft, plain, A::none}, ActionCase{C::moveRight, plain, A::none},
        // Return: an open draft first, whatever is shown; else copy while no overlay is shown.
        ActionCase{C::submit, draftOpen, A::commitFilterDraft},
        ActionCase{C::submit, draftUnderDetail, A::commitFilterDraft},
        ActionCase{C::submit, draftUnderCreator, A::commitFilterDraft},
        ActionCase{C::submit, plain, A::copySelectedAndClose}, ActionCase{C::submit, detail, A::none},
        ActionCase{C::submit, creator, A::none}));

// Escape three times with both overlays open: creator, then detail, then the panel.
TEST(PanelKeysTest, EscapeUnwindsOverlaysBeforeClosingThePanel) {
    // A copy, because the shared constant cannot change and the loop has to clear flags as
    // overlays close.
    PanelKeyState state = both;
    std::vector<PanelKeyAction> actions;
    for (int i = 0; i < 3; ++i) {
        // The dereference relies on unmodified Escape giving a command, which the key table above
        // pins.
        const PanelKeyAction action = panelKeyAction(*panelKeyCommand(Qt::Key_Escape, none), state);
        actions.push_back(action);
        // Choosing an action changes no state, so the test plays the panel's part. If the flag
        // were not cleared, each press would return closeCreator again.
        if (action == A::closeCreator)
            state.creatorIsOpen = false;
        if (action == A::closeDetail)
            state.detailIsShown = false;
    }
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(actions, (std::vector<PanelKeyAction>{A::closeCreator, A::closeDetail, A::closePanel}));
}

} // namespace
