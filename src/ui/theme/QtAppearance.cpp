#include "ui/theme/QtAppearance.h"

#include <algorithm>

namespace tavrine {

QColor toQColor(const SrgbColor& color) {
    auto unit = [](double value) { return std::clamp(value, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(color.red)), static_cast<float>(unit(color.green)),
                            static_cast<float>(unit(color.blue)), static_cast<float>(unit(color.alpha)));
}

QColor toQColor(const AppearanceColor& color, const ColorEnvironment& environment) {
    return toQColor(color.resolved(environment));
}

QColor withOpacity(QColor color, qreal factor) {
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}

} // namespace tavrine
