/*
 * Animates an overlay widget in or out by drawing a scaled and faded picture of it through a
 * graphics effect. Both public functions end in run, which drives the effect from one
 * ThemeAnimation that is a child of the overlay and is found again by its object name, so a new
 * transition replaces the one under way. At its end an entrance takes the effect off, while a
 * dismissal hides and deletes the overlay. A curve of zero duration goes straight to that end.
 */
#include "ui/detail/OverlayTransition.h"

#include "ui/theme/ThemeAnimation.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace tavrine {

namespace {

// Draws its widget scaled about its centre and faded.
class ScaleFadeEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(qreal scale, qreal opacity) {
        scale_ = scale;
        opacity_ = opacity;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (pixmap.isNull())
            return;
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->setOpacity(painter->opacity() * opacity_);
        const QPointF centre = bounds.center();
        // Scaling works about the origin, so the centre is moved there and back. At scale 0.975 an
        // overlay 400 wide is drawn 390 wide, 5 in from each side.
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal scale_ = 1;
    qreal opacity_ = 1;
};

// Runs one transition of an overlay; replaces any transition still under way.
void run(QWidget* overlay, const AppearanceAnimation& curve, qreal fromScale, qreal toScale,
         qreal fromOpacity, qreal toOpacity, bool deleteAtEnd) {
    const QString name = u"overlayTransition"_qs;
    // Deleting a running animation does not emit finished, so the end step of the replaced
    // transition never runs against the new one.
    delete overlay->findChild<ThemeAnimation*>(name, Qt::FindDirectChildrenOnly);
    auto finish = [overlay = QPointer<QWidget>(overlay), deleteAtEnd] {
        if (!overlay)
            return;
        if (deleteAtEnd) {
            // Hidden first, so that it is never drawn whole again on its way out.
            overlay->hide();
            overlay->deleteLater();
        } else {
            // The widget owns its effect, so setting none deletes the ScaleFadeEffect and the
            // overlay paints directly again.
            overlay->setGraphicsEffect(nullptr);
        }
    };
    auto* animation = new ThemeAnimation(overlay);
    animation->setObjectName(name);
    animation->setCurve(curve);
    if (animation->duration() == 0) {
        delete animation;
        finish();
        return;
    }
    auto* effect = new ScaleFadeEffect(overlay);
    // Set before the effect is attached: its defaults are full size and full opacity, which would
    // otherwise show before the first animated value.
    effect->set(fromScale, fromOpacity);
    overlay->setGraphicsEffect(effect);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The effect is the context of this connection, so once a replacing transition deletes it, no
    // value can reach it any more.
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect, [=](const QVariant& value) {
        const qreal progress = value.toReal();
        // A spring may overshoot its target; the fade stays within its range.
        effect->set(fromScale + (toScale - fromScale) * progress,
                    std::clamp(fromOpacity + (toOpacity - fromOpacity) * progress, 0.0, 1.0));
    });
    QObject::connect(animation, &QAbstractAnimation::finished, overlay, finish);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void playOverlayEntrance(QWidget* overlay, const AppearanceAnimation& curve) {
    run(overlay, curve, OverlayTransition::enterScale, 1, 0, 1, false);
}

void dismissOverlay(QWidget* overlay) {
    if (!overlay)
        return;
    overlay->setObjectName(QString());
    // Nothing of it takes input any more: it is only a picture going away.
    QList<QWidget*> widgets = overlay->findChildren<QWidget*>();
    // findChildren leaves out the overlay itself.
    widgets.append(overlay);
    for (QWidget* widget : widgets) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (widget->hasFocus())
            widget->clearFocus();
        widget->setFocusPolicy(Qt::NoFocus);
    }
    run(overlay, OverlayTransition::closing(), 1, OverlayTransition::leaveScale, 1, 0, true);
}

} // namespace tavrine
