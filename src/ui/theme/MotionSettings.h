#pragma once

namespace tavrine::MotionSettings {

// Whether the user asked the desktop for less motion: TAVRINE_REDUCE_MOTION ("1" or "0") when set,
// else GNOME's enable-animations setting, else KDE's animation speed of zero; read once, later
// calls answer from memory. Reduced motion makes every animation instant and holds the ambient
// overlays still.
bool reduceMotion();

// Starts reading the desktop's answer on another thread (GNOME's is a process to run), so that the
// first reduceMotion() seldom waits for it.
void startReading();

// Replaces the desktop's answer for the rest of the process (tests and the gallery).
void setReduceMotion(bool reduce);

} // namespace tavrine::MotionSettings
