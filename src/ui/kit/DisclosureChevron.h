#pragma once

// The chevron of anything that opens and closes: it points right while closed and turns down while
// open, over a short ease-in-out while its owner is on screen (at once for less motion). The owner
// draws it in its own paint event, at its own size and in its own colour.

#include <QObject>
#include <QRectF>

class QColor;
class QPainter;
class QVariantAnimation;
class QWidget;

namespace tavrine {

class DisclosureChevron : public QObject {
public:
    explicit DisclosureChevron(QWidget* owner);

    bool isOpen() const { return open_; }
    // Turns it; at once while the owner is hidden, where nobody would see it turn, or the desktop asks
    // for less motion.
    void setOpen(bool open);
    // Degrees clockwise from pointing right: 0 closed, 90 open, in between while it turns.
    qreal angle() const { return angle_; }

    // Draws it centred in `rect`, `side` points square.
    void paint(QPainter& painter, const QRectF& rect, qreal side, const QColor& color) const;

private:
    QWidget* owner_;
    QVariantAnimation* turn_;
    bool open_ = false;
    qreal angle_ = 0;
};

} // namespace tavrine
