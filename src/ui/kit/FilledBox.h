#pragma once

// A rounded box filled with one colour at an opacity, its content inset by a padding: the page's
// notices, the trigger box, the validation box, command rows and capability cards. A capsule when
// its radius is large.

#include "core/appearance/AppearanceColor.h"

#include <QWidget>

class QBoxLayout;

namespace tavrine {

class FilledBox : public QWidget {
public:
    // The layout is vertical unless `horizontal`.
    FilledBox(const AppearanceColor& fill, qreal radius, int padding, bool horizontal = false,
              QWidget* parent = nullptr);

    QBoxLayout* contentLayout() const { return layout_; }
    void setFill(const AppearanceColor& fill);
    const AppearanceColor& fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppearanceColor fill_;
    qreal radius_;
    QBoxLayout* layout_;
};

} // namespace tavrine
