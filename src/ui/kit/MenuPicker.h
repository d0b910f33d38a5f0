#pragma once

// A menu picker (the automation's schedule, a plugin's choice setting): a combo box drawn in the theme
// as the buttons beside it are, the chosen item's text and a down chevron on the theme's control
// fill, a focus ring while it has the keyboard, and its menu on the theme's surface in its text colour.
// It keeps QComboBox's items, keys and signals.

#include <QComboBox>

namespace tavrine {

class MenuPicker : public QComboBox {
public:
    explicit MenuPicker(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;
    void hidePopup() override;

    // Whether a picker's menu closed during the key press being handled now. Qt closes the menu on
    // Escape before the window's own Escape shortcut sees the key, which would then close the window
    // as well.
    static bool menuClosedByThisKey();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrine
