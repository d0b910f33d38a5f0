#pragma once

#include "ui/theme/ThemedSurfaceWidget.h"

#include <array>

namespace tavrine {

// The background of a capsule showing a command line; `compact` takes the smaller radius.
void paintCommandCapsule(QPainter& painter, const QRectF& rect, const ThemeContext& theme, bool compact);
// What text on the capsule sits on at its faintest, over the opaque `under`: the lightest part of its
// sheen on a dark capsule (where text is light), the darkest on a light one.
QColor commandCapsuleBacking(const ThemeContext& theme, const QColor& under);
// The capsule's lightest and darkest parts over `under`: text of either lightness on it (a match's
// dark text on its highlight) reads on both.
std::array<QColor, 2> commandCapsuleExtremes(const ThemeContext& theme, const QColor& under);

class ThemedCommandCapsule : public ThemedSurfaceWidget {
public:
    explicit ThemedCommandCapsule(bool compact = false, QWidget* parent = nullptr);
    bool compact() const { return compact_; }
    void setCompact(bool compact);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;

private:
    bool compact_;
};

} // namespace tavrine
