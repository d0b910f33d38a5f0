#pragma once

// A strip of sprite artwork for the pixel and medieval themes (nothing for the others). It fixes
// its own height per theme and stretches to the full width; it is decoration only.

#include "ui/theme/ThemeScope.h"

#include <QWidget>

namespace tavrine {

void paintArtworkRail(QPainter& painter, const QRectF& rect, const ThemeContext& theme);

class ThemedArtworkRail : public QWidget {
    Q_OBJECT

public:
    explicit ThemedArtworkRail(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyHeight();
};

} // namespace tavrine
