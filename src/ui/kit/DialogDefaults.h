#pragma once

// The settings window's confirmation dialogs take Return as its sheets do: Return and Enter press the
// dialog's default button wherever the focus is, and Space presses the focused button. A push button in a
// dialog would otherwise make itself the default while it holds the focus, so that Return after a Tab
// pressed whichever button the Tab reached.
// Their buttons are drawn as the sheets' are: the default one filled with the accent, the others on the
// theme's control fill, and the focused one ringed, so the default and the focused button never look
// alike.

class QDialog;
class QWidget;

namespace tavrine {

// Call once the dialog's buttons are in place. The dialog takes the theme of `anchor` (the view that asks;
// by default the dialog's parent).
void keepDefaultButton(QDialog* dialog, const QWidget* anchor = nullptr);

} // namespace tavrine
