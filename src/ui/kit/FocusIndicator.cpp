/*
 * Works out a ring colour that reads on what lies under it and strokes it inside a rectangle or
 * along a path. Controls that paint themselves call paintFocusRing in their own paint event. For
 * the others, ringWhileFocused lays a child widget over the control, which watches the control's
 * events to follow its size and repaint as the focus comes and goes.
 */
#include "ui/kit/FocusIndicator.h"

#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavrine {

QColor focusRingColor(const ThemeContext& theme, const QColor& fill, const QColor& backing) {
    QColor accent = theme.system(SystemColor::accent);
    // The theme's opacity is dropped, so the contrast is worked out for the colour that is drawn.
    accent.setAlphaF(1);
    // The ring lies inside the control, on its fill.
    const QColor under = composited(fill, backing.isValid() ? backing : textBacking(theme));
    return legibleOn(accent, under, focusRingContrast);
}

void paintFocusRing(QPainter& painter, const QRectF& bounds, qreal radius, const ThemeContext& theme,
                    const QColor& fill, const QColor& backing) {
    // On whole pixels: a ring smeared over three rows of half-covered pixels is a faint one.
    const QRectF aligned(bounds.toAlignedRect());
    // The radius is capped at half the height: 999 on a ring 22 high becomes 11.
    strokeRoundedRect(painter, aligned, std::min(radius, aligned.height() / 2),
                      focusRingColor(theme, fill, backing), StrokeStyle::inner(focusRingWidth));
}

void paintFocusRing(QPainter& painter, const QPainterPath& outline, const ThemeContext& theme,
                    const QColor& fill, const QColor& backing) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Half a pixel wider: a curved ring covers fewer whole pixels than a straight one.
    painter.setPen(QPen(focusRingColor(theme, fill, backing), focusRingWidth + 0.5));
    painter.drawPath(outline);
    painter.restore();
}

qreal controlRadius(const ThemeContext& theme, qreal height) {
    return std::min<qreal>(theme.tokens.controlCornerRadius, height / 2);
}

namespace {

// Keeps no focus state of its own: the filter only schedules a repaint, and the paint event asks
// the control.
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
            // The control's rect rather than its geometry, since a child is placed in its parent's
            // coordinates.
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
        // The base filter returns false, so the control still handles the event itself.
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
    // The control, as parent, deletes the layer. Call this once per control, as each call adds
    // another layer.
    new FocusRingLayer(control, radius);
}

} // namespace tavrine
