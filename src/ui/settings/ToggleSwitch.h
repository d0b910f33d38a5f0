#pragma once

// A switch that shows a state it is given: a click only asks for the other state (toggleRequested),
// and the owner sets what the model then holds, so a refused change leaves the switch where it was.
// Its label stands to its left and the whole row is the click target, unless the label is hidden:
// then it is only the track, and the label is what it reads to assistive tools.

#include <QAbstractButton>

namespace tavrine {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString& label, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    void setLabelHidden(bool hidden);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggleRequested(bool wanted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_ = false;
    bool labelHidden_ = false;
};

} // namespace tavrine
