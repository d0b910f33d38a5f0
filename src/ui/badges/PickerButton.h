#pragma once

// A plain button of the pickers (a colour swatch, an icon tile, a badge pill choice): no button
// chrome, focus by Tab or a click, Left and Right move the focus along its row, Space, Return and
// Enter choose it. It draws a focus ring in the accent colour while it has the keyboard focus.

#include <QAbstractButton>

namespace tavrine {

class PickerButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PickerButton(QWidget* parent = nullptr);

    // The other buttons of its row, in order (its siblings of this class).
    QList<PickerButton*> row() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Draws the focus ring around `shape` when the button has the focus from the keyboard.
    // `under` is what the ring is drawn over (a selected tile's accent border).
    void paintFocusRing(QPainter& painter, const QPainterPath& shape,
                        const QColor& under = Qt::transparent) const;
};

} // namespace tavrine
