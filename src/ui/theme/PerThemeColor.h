#pragma once

// A colour found for one theme and kept until the theme changes. Finding a colour that keeps its
// contrast searches through shades, and rows repaint their labels and badges at each keystroke.

#include "ui/theme/ThemeScope.h"

#include <QColor>

#include <optional>

namespace tavrine {

class PerThemeColor {
public:
    // The colour for `theme`: the kept one, or the one `find(theme)` gives, kept from then on.
    template <typename Find> QColor get(const ThemeContext& theme, Find&& find) {
        if (theme_ != theme) {
            color_ = find(theme);
            theme_ = theme;
        }
        return color_;
    }
    // Forgets the kept colour, for when what it is found from changes.
    void reset() { theme_.reset(); }

private:
    std::optional<ThemeContext> theme_;
    QColor color_;
};

} // namespace tavrine
