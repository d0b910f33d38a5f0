#pragma once

// The application's window levels: the search panel below the settings window below every chooser.
// X11 knows only "above the others" (_NET_WM_STATE_ABOVE, Qt's stays-on-top hint), so every level is
// an above-window and their order among themselves comes from raising them in level order.

class QWidget;

namespace tavrine::TavrineWindowLevel {

inline constexpr int search = 25;
inline constexpr int settings = 26;
inline constexpr int picker = 27;

// Marks a top-level window as above normal windows, at `level` among the application's own. Call it
// before the window is first shown.
void apply(QWidget& window, int level);

// The level given to the window; 0 for a window without one.
int levelOf(const QWidget& window);

// Raises the window, then every visible window of a higher level, so none falls below a lower one.
void raise(QWidget& window);

} // namespace tavrine::TavrineWindowLevel
