#pragma once

#include "ui/theme/ThemedSurfaceWidget.h"

namespace tavrine {

// The background of a capsule showing a command line; `compact` takes the smaller radius.
void paintCommandCapsule(QPainter& painter, const QRectF& rect, const ThemeContext& theme, bool compact);
// The capsule's colour at half its height, where its line of text sits, over the opaque `under`.
QColor commandCapsuleMiddle(const ThemeContext& theme, const QColor& under);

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
