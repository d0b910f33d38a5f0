#pragma once

// The whole-panel background of each theme: colour, gradients, paper bitmaps, textures and the
// theme's overlays, back to front. The medieval and sakura themes carry ambient overlays that move
// while the background is animated and motion is not reduced; otherwise they stand still.

#include "ui/theme/AmbientFrames.h"
#include "ui/theme/ThemeScope.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace tavrine {

// The layers that never move (everything but the glows and the petals).
void paintPanelBackgroundStill(QPainter& painter, const QRectF& rect, const ThemeContext& theme);
// The moving layers at time t (seconds since the ambient reference); still positions unless
// `ambient`.
void paintPanelBackgroundMotion(QPainter& painter, const QRectF& rect, const ThemeContext& theme, double t,
                                bool ambient);
// Whether a theme's background has moving layers, and how often they redraw.
bool panelBackgroundMoves(AppThemePreset preset);
int panelBackgroundFramesPerSecond(AppThemePreset preset);

// Paints the background with its still layers kept in a picture, so a frame of an animated
// background costs one image draw plus the few moving shapes.
class PanelBackgroundPainter {
public:
    void paint(QPainter& painter, const QRectF& rect, const ThemeContext& theme, double t, bool ambient);
    // Forgets the picture (the next paint draws it again).
    void invalidate() { still_ = {}; }

private:
    struct Key {
        QSizeF size;
        qreal ratio = 1;
        ThemeContext theme;
        friend bool operator==(const Key&, const Key&) = default;
    };
    std::optional<Key> key_;
    QImage still_;
};

class ThemedPanelBackground : public QWidget {
public:
    explicit ThemedPanelBackground(bool animated = true, QWidget* parent = nullptr);

    bool animated() const { return animated_; }
    void setAnimated(bool animated);
    // Whether the moving layers move now: animated, motion not reduced, and a moving theme.
    bool ambientRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool animated_;
    AmbientFrames frames_;
    PanelBackgroundPainter painter_;
};

} // namespace tavrine
