#pragma once

// A thin scroll indicator for the panel's list: a rounded handle in the text colour at low opacity,
// no arrows and no groove, so the themed surfaces show through around it.

#include <QScrollBar>

namespace tavrine {

class PanelScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit PanelScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

} // namespace tavrine
