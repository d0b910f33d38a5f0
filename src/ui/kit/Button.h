#pragma once

// Text buttons (the creator's, the settings'), drawn on the theme rather than in the desktop's style so that
// they read on every theme's surface:
// - standard: the theme's control background with primary text (Cancel, Open Settings);
// - prominent: filled with the accent colour, white text (Create & Index), or a spinner while busy;
// - borderless: text and symbol in the accent colour only (Add, Manage in Appearance…);
// - destructive: a red symbol only (a variant's remove button);
// - tinted: a small bordered capsule in a tint colour (the script language buttons).
// A button takes the focus by Tab, not by a click (a click leaves the focus in the field being
// typed in); Space, Return and Enter press the focused button (in a sheet, Return and Enter press the
// sheet's default button instead).

#include "core/appearance/AppearanceColor.h"

#include <QAbstractButton>

class QPainter;
class QVariantAnimation;

namespace tavrine {

class Button : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { standard, prominent, borderless, destructive, tinted };

    Button(Style style, const QString& text, const QString& symbol = {}, QWidget* parent = nullptr);

    Style style() const { return style_; }
    const QString& symbol() const { return symbol_; }
    // The tint of a tinted button, and the text colour of a borderless one (the accent by default).
    void setTint(const AppearanceColor& tint);
    const AppearanceColor& tint() const { return tint_; }
    // A busy button shows a spinner instead of its label.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    int controlHeight() const;
    int horizontalPadding() const;

    Style style_;
    QString symbol_;
    AppearanceColor tint_ = AppearanceColor::system(SystemColor::accent);
    bool busy_ = false;
    bool hovered_ = false;
    qreal spinnerAngle_ = 0;
    QVariantAnimation* spinner_ = nullptr;
};

// How a button looks, for drawing one that is not a Button (a dialog's push button) as one.
struct ButtonFace {
    Button::Style style = Button::Style::standard;
    QString symbol;
    AppearanceColor tint = AppearanceColor::system(SystemColor::accent);
    bool hovered = false;
    bool busy = false;
    qreal spinnerAngle = 0;
};

// Draws `button` (its text, font, state and focus) with `face`; a focused button shows a ring that stands
// out from its fill and from the surface, a filled one's too.
void paintButtonFace(QPainter& painter, const QAbstractButton& button, const ButtonFace& face);
qreal symbolFontSize(Button::Style style);

} // namespace tavrine
