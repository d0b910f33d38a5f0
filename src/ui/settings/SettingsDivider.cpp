/*
 * Fills its one-pixel height with the primary colour, thinned by a constant and by the caller's
 * opacity.
 */
#include "ui/settings/SettingsDivider.h"

#include "ui/theme/ThemeScope.h"

#include <QPainter>

namespace tavrine {

namespace {

// The separator colour: the primary text colour this faint.
constexpr qreal separatorAlpha = 0.22;

} // namespace

SettingsDivider::SettingsDivider(qreal opacity, QWidget* parent)
    : QWidget(parent)
    , opacity_(opacity) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The two factors multiply: an opacity of 0.55 gives an alpha of 0.22 * 0.55 = 0.121.
    painter.fillRect(rect(),
                     ThemeScope::context(this).system(SystemColor::primary, separatorAlpha * opacity_));
}

} // namespace tavrine
