#pragma once

// The fonts of every view. "System" fonts are the desktop's standard face whatever the font preset;
// the preset's own face is asked for where a view says so (the panel's field, titles and badges). Text styles
// have the desktop's usual sizes: body and headline 13, callout 12, subheadline 11, caption and caption2 10.

#include "core/appearance/AppFontResolver.h"
#include "core/appearance/AppearancePresets.h"

#include <QFont>

namespace tavrine::Fonts {

// Built once per distinct request and then shared.
QFont system(double pixelSize, FontWeight weight, FontDesign design = FontDesign::standard);
QFont preset(AppFontPreset preset, double pixelSize, FontWeight weight);

inline QFont headline() {
    return system(13, FontWeight::bold);
}
inline QFont subheadline() {
    return system(11, FontWeight::regular);
}
inline QFont caption(FontWeight weight = FontWeight::regular) {
    return system(10, weight);
}
inline QFont caption2(FontWeight weight = FontWeight::regular) {
    return system(10, weight);
}

// The same font, bold: how matched characters are drawn.
QFont bold(const QFont& font);

} // namespace tavrine::Fonts
