#pragma once

// The ring around the control that has the keyboard focus inside an overlay: the panel's own
// buttons are for the pointer and draw none, but in an overlay Tab moves between the controls and
// the user must see where it stands. It shows once the keyboard is used in the overlay (as a
// browser's focus-visible does), lies over the overlay and takes no input; a control inside a
// scrolled area is ringed only within that area's visible part.

#include <QPointer>
#include <QWidget>

namespace tavrine {

class FocusRing : public QWidget {
public:
    // Covers `overlay` and follows the focus inside it.
    explicit FocusRing(QWidget* overlay);

    // The keyboard moved the focus: the ring shows from now on.
    void reveal();
    bool revealed() const { return revealed_; }

    // The widget ringed now; none when the focus is elsewhere or on a widget without a ring.
    QWidget* target() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focused);

    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> watched_;
    bool revealed_ = false;
};

} // namespace tavrine
