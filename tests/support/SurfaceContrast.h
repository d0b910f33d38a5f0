#pragma once

// How a text's colour stands out from what is drawn behind it: the widget's own area in its window,
// pictured without the widget, pixel by pixel.

#include "ui/theme/Legibility.h"

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace tavrine::testing {

// The lowest contrast of `text` (composited over each pixel by its opacity) against the pixels under
// `part` of `widget` (all of it by default) while `hide` keeps it from drawing; `show` puts it back.
inline double worstContrastBehind(QWidget* widget, const QColor& text, const std::function<void()>& hide,
                                  const std::function<void()>& show, QRect part = {}) {
    QWidget* window = widget->window();
    if (part.isNull())
        part = widget->rect();
    const QRect area(widget->mapTo(window, part.topLeft()), part.size());
    hide();
    QCoreApplication::processEvents();
    const QImage behind = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    show();
    double worst = 21;
    const qreal alpha = text.alphaF();
    for (int y = 0; y < behind.height(); ++y) {
        for (int x = 0; x < behind.width(); ++x) {
            const QColor surface = behind.pixelColor(x, y);
            const QColor drawn =
                QColor::fromRgbF(float(text.redF() * alpha + surface.redF() * (1 - alpha)),
                                 float(text.greenF() * alpha + surface.greenF() * (1 - alpha)),
                                 float(text.blueF() * alpha + surface.blueF() * (1 - alpha)));
            worst = std::min(worst, contrastRatio(drawn, surface));
        }
    }
    return worst;
}

} // namespace tavrine::testing
