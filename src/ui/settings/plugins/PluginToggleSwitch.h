#pragma once

// A switch that shows the state it is given and only asks for a change: a click or Space emits
// toggleRequested with the opposite state and leaves the switch as it was, so a switch whose change
// needs a confirmation, or is refused, keeps showing the real state.

#include <QAbstractButton>

namespace tavrine {

class PluginToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit PluginToggleSwitch(QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);

    QSize sizeHint() const override { return {38, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggleRequested(bool wanted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
};

} // namespace tavrine
