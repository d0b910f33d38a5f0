#pragma once

// The chevron that opens and closes a row: "chevron.right" while closed, "chevron.down" while open.

#include <QAbstractButton>

namespace tavrine {

class Disclosure : public QAbstractButton {
public:
    explicit Disclosure(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrine
