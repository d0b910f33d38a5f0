#pragma once

// The application's window levels: the search panel below the settings window below every chooser.
// X11 knows only "above the others" (_NET_WM_STATE_ABOVE, Qt's stays-on-top hint), so every level is
// an above-window; among themselves a shown window is transient for the highest shown window of a lower
// level (a chooser for its parent), which window managers keep it above, whichever was clicked last.

class QWidget;

namespace tavrine::TavrineWindowLevel {

inline constexpr int search = 25;
inline constexpr int settings = 26;
inline constexpr int picker = 27;

// Marks a top-level window as above normal windows, at `level` among the application's own, and keeps
// it linked to the windows of the other levels while it is shown. Call it before the window is first
// shown.
void apply(QWidget& window, int level);

// The level given to the window; 0 for a window without one.
int levelOf(const QWidget& window);

// Raises the window, then every visible window of a higher level, so none falls below a lower one.
void raise(QWidget& window);
// Raises every visible window of a higher level than the window's, lowest level first.
void raiseHigher(const QWidget& window);

} // namespace tavrine::TavrineWindowLevel
