/*
 * Turns a key press into a panel action in two steps that keep no state. The first looks at the
 * key and its modifiers alone, the second weighs the resulting command against what is open, so
 * the caller passes the current state with each command.
 */
#include "model/panel/PanelKeys.h"

namespace tavrine {

std::optional<PanelKeyCommand> panelKeyCommand(int key, Qt::KeyboardModifiers modifiers) {
    // Keys of the keypad arrive with KeypadModifier; they are the same commands.
    const Qt::KeyboardModifiers held = modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    if (held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool shift = held.testFlag(Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_Escape:
        return PanelKeyCommand::exit;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return PanelKeyCommand::submit;
    case Qt::Key_Up:
        // The value is wrapped in an optional because nullopt and a bare enum value have no common
        // type for the conditional.
        return shift ? std::nullopt : std::optional(PanelKeyCommand::moveUp);
    case Qt::Key_Down:
        return shift ? std::nullopt : std::optional(PanelKeyCommand::moveDown);
    case Qt::Key_Left:
        return shift ? std::nullopt : std::optional(PanelKeyCommand::moveLeft);
    case Qt::Key_Right:
        return shift ? std::nullopt : std::optional(PanelKeyCommand::moveRight);
    default:
        return std::nullopt;
    }
}

PanelKeyAction panelKeyAction(PanelKeyCommand command, const PanelKeyState& state) {
    const bool overlayShown = state.creatorIsOpen || state.detailIsShown;
    switch (command) {
    case PanelKeyCommand::exit:
        // The creator goes first: with both overlays open, one Escape closes the creator and
        // leaves the detail for the next.
        if (state.creatorIsOpen)
            return PanelKeyAction::closeCreator;
        if (!state.detailIsShown)
            return PanelKeyAction::closePanel;
        return PanelKeyAction::closeDetail;
    case PanelKeyCommand::moveUp:
        return overlayShown ? PanelKeyAction::none : PanelKeyAction::moveSelectionUp;
    case PanelKeyCommand::moveDown:
        return overlayShown ? PanelKeyAction::none : PanelKeyAction::moveSelectionDown;
    case PanelKeyCommand::moveLeft:
    case PanelKeyCommand::moveRight:
        // Left and right stay with the text field's cursor.
        return PanelKeyAction::none;
    case PanelKeyCommand::submit:
        // Tested before the overlays, so Return commits an open draft even while the creator or a
        // detail is shown.
        if (state.filterDraftIsOpen)
            return PanelKeyAction::commitFilterDraft;
        return overlayShown ? PanelKeyAction::none : PanelKeyAction::copySelectedAndClose;
    }
    return PanelKeyAction::none;
}

} // namespace tavrine
