#pragma once

// The chevron button that opens and closes a row: pointing right while closed, turning down while open.

#include <QAbstractButton>

namespace tavrine {

class DisclosureChevron;

class Disclosure : public QAbstractButton {
public:
    explicit Disclosure(QWidget* parent = nullptr);

    const DisclosureChevron& chevron() const { return *chevron_; }
    QSize sizeHint() const override { return {16, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Clicked or set, the chevron follows.
    void checkStateSet() override;
    void nextCheckState() override;

private:
    DisclosureChevron* chevron_;
};

} // namespace tavrine
