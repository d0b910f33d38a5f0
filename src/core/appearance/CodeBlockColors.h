#pragma once

// A code block's colours per theme: a translucent black wash with the label colour on the glass
// theme, light pink with dark rose text on sakuraArchive, and a dark block with light grey text on
// the other themes.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

namespace tavrine {

struct CodeBlockColors {
    AppearanceColor background;
    AppearanceColor text;

    friend bool operator==(const CodeBlockColors&, const CodeBlockColors&) = default;
};

CodeBlockColors codeBlockColors(AppThemePreset preset);

} // namespace tavrine
