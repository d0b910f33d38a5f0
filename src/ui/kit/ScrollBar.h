#pragma once

// A thin scroll indicator for a list or a page: a rounded handle in the text colour at low opacity,
// no arrows and no groove, so the themed surfaces show through around it.

#include <QColor>
#include <QScrollBar>

namespace tavrine {

class ScrollBar : public QScrollBar {
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The colour of the text the bar scrolls, for a bar on a surface of its own (a dark command
    // capsule on a light panel); the theme's primary text colour while none is given.
    void setHandleColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
    QColor handleColor_;
};

} // namespace tavrine
