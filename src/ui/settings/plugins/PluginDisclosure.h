#pragma once

// The chevron that opens and closes a row: "chevron.right" while closed, "chevron.down" while open.

#include <QAbstractButton>

namespace tavrine {

class PluginDisclosure : public QAbstractButton {
public:
    explicit PluginDisclosure(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrine
