#pragma once

#include <Qt>

#include <optional>

// Which key does what in the search panel. A key first becomes one of the panel's keyboard
// commands; the command, in the panel's state, then becomes one action on the app model or the
// panel.

namespace tavrine {

enum class PanelKeyCommand { exit, moveUp, moveDown, moveLeft, moveRight, submit };

// Escape is exit, the arrow keys move and Return or Enter submits. Shift may be held with Escape
// and Return; an arrow with Shift extends a text selection instead, and Control, Alt or Meta make
// any key another command. None for every other key.
std::optional<PanelKeyCommand> panelKeyCommand(int key, Qt::KeyboardModifiers modifiers);

struct PanelKeyState {
    bool creatorIsOpen = false;
    bool detailIsShown = false;
    bool filterDraftIsOpen = false;

    friend bool operator==(const PanelKeyState&, const PanelKeyState&) = default;
};

enum class PanelKeyAction {
    none,                 // the panel does nothing with the key
    closeCreator,         // AppModel::closeCreator(), animated
    closeDetail,          // AppModel::closeDetail(), animated
    closePanel,           // hide the panel; its own state, an open draft included, stays
    moveSelectionUp,      // AppModel::moveSelection(-1)
    moveSelectionDown,    // AppModel::moveSelection(+1)
    commitFilterDraft,    // SearchFieldEditor::commitDraft()
    copySelectedAndClose, // AppModel::copySelectedAndClose(), then hide the panel
};

// Escape closes the creator, else hides the panel when no detail is shown, else closes the detail.
// The arrows move the selection only while no overlay is shown. Return commits an open filter
// draft, else copies the selected result and hides the panel while no overlay is shown.
PanelKeyAction panelKeyAction(PanelKeyCommand command, const PanelKeyState& state);

} // namespace tavrine
