#pragma once

// A one-pixel separator line across its width, at a fraction of the separator colour's strength.

#include <QWidget>

namespace tavrine {

class SettingsDivider : public QWidget {
public:
    explicit SettingsDivider(qreal opacity, QWidget* parent = nullptr);
    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal opacity_;
};

} // namespace tavrine
