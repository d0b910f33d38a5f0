#pragma once

// A symbol drawn in a tint, centred on a circle of the same tint at an opacity: the page's status
// icons, the plugin card's icon and the automation row's trigger icon.

#include "core/appearance/AppearanceColor.h"

#include <QWidget>

namespace tavrine {

class SymbolBadge : public QWidget {
public:
    SymbolBadge(int side, qreal symbolSize, bool semibold, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    // The circle is the tint at `circleOpacity`; none draws no circle.
    void setTint(const AppearanceColor& tint, qreal circleOpacity);

    const QString& symbol() const { return symbol_; }
    const AppearanceColor& tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal symbolSize_;
    bool semibold_;
    AppearanceColor tint_ = AppearanceColor::system(SystemColor::secondary);
    qreal circleOpacity_ = 0;
};

} // namespace tavrine
