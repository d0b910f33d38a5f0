#include "ui/kit/Disclosure.h"

#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

namespace tavrine {

Disclosure::Disclosure(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(16, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(u"Details"_qs);
}

void Disclosure::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor color = ThemeScope::context(this).system(SystemColor::secondary);
    SymbolRegistry::paintAtFontSize(painter, QRectF(rect()), isChecked() ? u"chevron.down" : u"chevron.right",
                                    10, SymbolWeight::bold, color);
}

} // namespace tavrine
