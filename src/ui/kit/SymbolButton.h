#pragma once

// A borderless button that shows one symbol in a fixed frame: the header's Rescan, Settings and
// Create entry buttons (on the theme's control background), a row's More button, a command
// capsule's copy button, a filter pill's remove button. The symbol may be turned about its centre.

#include "core/appearance/AppFontResolver.h"
#include "core/appearance/AppearanceColor.h"

#include "ui/theme/ThemeScope.h"

#include <QAbstractButton>

#include <functional>

namespace tavrine {

class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    // `fontSize` and `weight` size the symbol as text of that font would be.
    SymbolButton(const QString& symbol, qreal fontSize, FontWeight weight, QSize frame,
                 QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    void setColor(const AppearanceColor& color);
    // Draws the theme's control button background behind the symbol.
    void setControlBackground(bool on);
    // It stands on a control's fill (the shortcut recorder's clear button), which its focus ring must
    // stand out from.
    void setOnControlFill(bool on) { onControlFill_ = on; }
    // What the button lies on, where that is not the theme's card (a command capsule): its ring must
    // read there.
    void setBacking(std::function<QColor(const ThemeContext&)> backing) { backing_ = std::move(backing); }
    // Degrees, clockwise.
    void setRotation(qreal degrees);
    qreal rotation() const { return rotation_; }

    QSize sizeHint() const override { return frame_; }
    QSize minimumSizeHint() const override { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal fontSize_;
    FontWeight weight_;
    QSize frame_;
    AppearanceColor color_ = AppearanceColor::system(SystemColor::secondary);
    bool controlBackground_ = false;
    bool onControlFill_ = false;
    std::function<QColor(const ThemeContext&)> backing_;
    qreal rotation_ = 0;
};

} // namespace tavrine
