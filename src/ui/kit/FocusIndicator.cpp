#include "ui/kit/FocusIndicator.h"

#include "ui/kit/ReadableColors.h"
#include "ui/theme/Contrast.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavrine {

QColor focusRingColor(const ThemeContext& theme, const QColor& fill) {
    const QColor surface = surfaceWith(Qt::transparent, theme);
    const QColor under = surfaceWith(fill, theme);
    QColor accent = theme.system(SystemColor::accent);
    accent.setAlphaF(1);
    // The surfaces are drawn, not flat (textures, gradients, a selected control's tint): aim well past
    // the minimum where a shade can.
    constexpr double aim = 4.5;
    for (const double target : {7.0, aim, focusRingContrast}) {
        for (const QColor& candidate :
             {accent, legibleOn(accent, under, target), legibleOn(accent, surface, target)}) {
            if (contrastRatio(candidate, under) >= target &&
                contrastRatio(candidate, surface) >= focusRingContrast)
                return candidate;
        }
    }
    // A dark fill on a light surface (or the other way round), where nothing stands out from both: the
    // ring lies on the fill, so it stands out from that.
    const QColor shade = legibleOn(accent, under, aim);
    if (contrastRatio(shade, under) >= focusRingContrast)
        return shade;
    const QColor dark = srgb(0.05, 0.05, 0.08), light = srgb(1, 1, 1);
    return contrastRatio(dark, under) >= contrastRatio(light, under) ? dark : light;
}

void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, const ThemeContext& theme,
                    const QColor& fill) {
    // On whole pixels: a ring smeared over three rows of half-covered pixels is a faint one.
    strokeRoundedRect(painter, QRectF(bounds.toAlignedRect()), radius, focusRingColor(theme, fill),
                      StrokeStyle::inner(focusRingWidth));
}

void paintFocusRing(QPainter& painter, const QPainterPath& outline, const ThemeContext& theme,
                    const QColor& fill) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Half a pixel wider: a curved ring covers fewer whole pixels than a straight one.
    painter.setPen(QPen(focusRingColor(theme, fill), focusRingWidth + 0.5));
    painter.drawPath(outline);
    painter.restore();
}

namespace {

class FocusRingLayer : public QWidget {
public:
    FocusRingLayer(QWidget* control, qreal radius)
        : QWidget(control)
        , radius_(radius) {
        setObjectName(u"focusRingLayer"_qs);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control->rect());
        control->installEventFilter(this);
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(parentWidget()->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // A scrolled view's viewport may be painted over it since.
            raise();
            update();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        if (!parentWidget()->hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, QRectF(rect()), radius_, ThemeScope::context(this));
    }

private:
    qreal radius_;
};

} // namespace

void ringWhileFocused(QWidget* control, qreal radius) {
    new FocusRingLayer(control, radius);
}

} // namespace tavrine
