#pragma once

// The panel's card: the theme's panel background clipped to a rounded rectangle with continuous
// corners, its children (header, results or empty state, footer) stacked on it, and the theme's
// panel stroke drawn last around the edge, over every child. The card's shadow is its host's to
// draw, since it falls outside the card. A still background is composed once into one picture of
// the card, and the border is drawn only where an update reaches the edge, from pictures of its band.
//
// Without a compositor the window's translucent pixels reach the screen as they are, black where
// nothing is drawn: the card then gives its window its own rounded shape, so nothing around it (the
// shadow's room) is shown, and lays its background on the palette's opaque window colour.

#include "ui/theme/AmbientFrames.h"
#include "ui/theme/ThemedPanelBackground.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace tavrine {

class PanelCard : public QWidget {
public:
    explicit PanelCard(QWidget* parent = nullptr);

    // The border's width: 1.5 under pixelArt, 1 otherwise.
    static qreal borderWidth(AppThemePreset preset);
    // Whether the background's ambient layers move now.
    bool ambientRunning() const;

    // Whether a compositor shows the window's translucent pixels over what lies behind it; true until
    // told otherwise.
    void setWindowComposited(bool composited);
    bool windowComposited() const { return windowComposited_; }
    // The card's rounded area, in its own coordinates.
    QRegion shape() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    class Border;
    // Gives the window the card's shape, or takes it back, as the compositor requires.
    void shapeWindow();

    PanelBackgroundPainter background_;
    QImage composed_; // the background inside the rounded shape
    QImage mask_;     // the rounded shape, opaque inside; kept only while the background moves
    qreal maskRadius_ = -1;
    bool composedValid_ = false;
    AmbientFrames frames_;
    Border* border_ = nullptr;
    bool windowComposited_ = true;
    QPointer<QWidget> shapedWindow_; // the window given the card's shape
};

} // namespace tavrine
