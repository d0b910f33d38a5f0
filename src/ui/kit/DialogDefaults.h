#pragma once

// The settings window's confirmation dialogs take Return as its sheets do: Return and Enter press the
// dialog's default button wherever the focus is, and Space presses the focused button. A push button in a
// dialog would otherwise make itself the default while it holds the focus, so that Return after a Tab
// pressed whichever button the Tab reached.

class QDialog;

namespace tavrine {

// Call once the dialog's buttons are in place.
void keepDefaultButton(QDialog* dialog);

} // namespace tavrine
