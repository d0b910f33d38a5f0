#include "ui/kit/OverlayTransition.h"

#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"

#include <QCoreApplication>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace tavrine::OverlayTransition {
namespace {

// Where a transition is at a progress from 0 to 1. A spring may overshoot: the scale follows it,
// the opacity stays within its bounds.
struct Course {
    qreal fromScale;
    qreal toScale;
    qreal fromOpacity;
    qreal toOpacity;

    qreal scale(qreal progress) const { return fromScale + (toScale - fromScale) * progress; }
    qreal opacity(qreal progress) const {
        return std::clamp(fromOpacity + (toOpacity - fromOpacity) * progress, 0.0, 1.0);
    }
};

// Draws `picture` at `at`, scaled about `centre` and faded.
void drawScaled(QPainter& painter, const QPointF& centre, const QPointF& at, const QPixmap& picture,
                qreal scale, qreal opacity) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * opacity);
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
    painter.drawPixmap(at, picture);
    painter.restore();
}

// A picture of the overlay following one animation from 0 to 1; it deletes itself at the end.
class TransitionPicture : public QWidget {
public:
    TransitionPicture(QWidget* host, const QRect& geometry, QPixmap picture, const Course& course,
                      const AppearanceAnimation& curve)
        : QWidget(host)
        , picture_(std::move(picture))
        , course_(course)
        , animation_(new ThemeAnimation(this)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(geometry);
        animation_->setCurve(curve);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            progress_ = value.toReal();
            update();
        });
    }

    ThemeAnimation* animation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawScaled(painter, QRectF(rect()).center(), QPointF(0, 0), picture_, course_.scale(progress_),
                   course_.opacity(progress_));
    }

private:
    QPixmap picture_;
    Course course_;
    qreal progress_ = 0;
    ThemeAnimation* animation_;
};

// Draws `widget` scaled about its centre and faded. A `still` one draws it once and then that
// picture to the end: drawing a card of many widgets, a long note's text among them, takes longer
// than a frame, once for every frame when live. A live one draws it into the same picture each frame
// instead of a new one (a new picture of a card's size is pages the system hands out again).
class ScaleFadeEffect : public QGraphicsEffect {
public:
    ScaleFadeEffect(QWidget* widget, bool still)
        : QGraphicsEffect(widget)
        , widget_(widget)
        , still_(still) {}

    void set(qreal scale, qreal opacity) {
        scale_ = scale;
        opacity_ = opacity;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        // Nothing shows: the overlay is not drawn (the first frame of an entrance would draw all of it).
        if (opacity_ <= 0)
            return;
        const QRect area = widget_->rect();
        if (area.isEmpty())
            return;
        if (!still_ || !drawn_) {
            const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
            const QSize size = (QSizeF(area.size()) * ratio).toSize();
            if (picture_.size() != size || picture_.devicePixelRatio() != ratio) {
                picture_ = QPixmap(size);
                picture_.setDevicePixelRatio(ratio);
            }
            picture_.fill(Qt::transparent);
            // Drawn from within the effect, the widget is drawn as it is, not through the effect again.
            widget_->render(&picture_, QPoint(), QRegion(), QWidget::DrawChildren);
            drawn_ = true;
        }
        drawScaled(*painter, QRectF(area).center(), QPointF(area.topLeft()), picture_, scale_, opacity_);
    }

private:
    QWidget* widget_;
    bool still_;
    bool drawn_ = false;
    QPixmap picture_;
    qreal scale_ = 1;
    qreal opacity_ = 1;
};

AppearanceAnimation curveOf(const QWidget* overlay) {
    return ThemeScope::context(overlay).tokens.animation;
}

// Runs one transition on the live overlay; replaces any transition still under way.
void run(QWidget* overlay, const AppearanceAnimation& curve, const Course& course, bool deleteAtEnd) {
    const QString name = u"overlayTransition"_qs;
    delete overlay->findChild<ThemeAnimation*>(name, Qt::FindDirectChildrenOnly);
    auto finish = [overlay = QPointer<QWidget>(overlay), deleteAtEnd] {
        if (!overlay)
            return;
        if (deleteAtEnd) {
            // Hidden first, so that it is never drawn whole again on its way out.
            overlay->hide();
            overlay->deleteLater();
        } else {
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
    // An overlay on its way out takes nothing and changes no more: drawn once.
    auto* effect = new ScaleFadeEffect(overlay, deleteAtEnd);
    effect->set(course.fromScale, course.fromOpacity);
    overlay->setGraphicsEffect(effect);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect, [=](const QVariant& value) {
        const qreal progress = value.toReal();
        effect->set(course.scale(progress), course.opacity(progress));
    });
    QObject::connect(animation, &QAbstractAnimation::finished, overlay, finish);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void enter(QWidget* overlay) {
    if (animationDurationMs(curveOf(overlay)) == 0 || !overlay->parentWidget())
        return;
    // Hidden at once, so that no frame shows the overlay whole before its entrance.
    auto* hidden = new QGraphicsOpacityEffect(overlay);
    hidden->setOpacity(0);
    overlay->setGraphicsEffect(hidden);
    QTimer::singleShot(0, overlay, [overlay = QPointer<QWidget>(overlay)] {
        QWidget* host = overlay ? overlay->parentWidget() : nullptr;
        if (!host || !overlay->isVisible()) {
            if (overlay)
                overlay->setGraphicsEffect(nullptr);
            return;
        }
        overlay->graphicsEffect()->setEnabled(false);
        const QPixmap picture = overlay->grab();
        overlay->graphicsEffect()->setEnabled(true);
        auto* shown = new TransitionPicture(host, overlay->geometry(), picture,
                                            Course{enterScale, 1.0, 0.0, 1.0}, curveOf(overlay));
        shown->show();
        shown->raise();
        QObject::connect(shown->animation(), &QAbstractAnimation::finished, shown, [overlay, shown] {
            if (overlay)
                overlay->setGraphicsEffect(nullptr);
            shown->deleteLater();
        });
        // An overlay that goes early takes its entrance with it.
        QObject::connect(overlay, &QObject::destroyed, shown, &QObject::deleteLater);
        shown->animation()->start();
    });
}

void leave(QWidget* overlay) {
    QWidget* host = overlay->parentWidget();
    if (!host || !host->isVisible() || !overlay->isVisible() || QCoreApplication::closingDown() ||
        animationDurationMs(curveOf(overlay)) == 0)
        return;
    if (overlay->graphicsEffect())
        overlay->graphicsEffect()->setEnabled(false);
    const QPixmap picture = overlay->grab();
    const QRect geometry = overlay->geometry();
    const AppearanceAnimation curve = curveOf(overlay);
    // Placed on the next turn of the event loop, before the host repaints, and only if the host is
    // still there: the overlay may be going because its host is.
    QTimer::singleShot(0, host, [host, geometry, picture, curve] {
        auto* gone = new TransitionPicture(host, geometry, picture, Course{1.0, leaveScale, 1.0, 0.0}, curve);
        gone->show();
        gone->raise();
        QObject::connect(gone->animation(), &QAbstractAnimation::finished, gone, &QObject::deleteLater);
        gone->animation()->start();
    });
}

void playEntrance(QWidget* overlay, const AppearanceAnimation& curve) {
    run(overlay, curve, Course{enterScale, 1, 0, 1}, false);
}

void dismiss(QWidget* overlay) {
    if (!overlay)
        return;
    overlay->setObjectName(QString());
    // Nothing of it takes input any more: it is only a picture going away.
    QList<QWidget*> widgets = overlay->findChildren<QWidget*>();
    widgets.append(overlay);
    for (QWidget* widget : widgets) {
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (widget->hasFocus())
            widget->clearFocus();
        widget->setFocusPolicy(Qt::NoFocus);
    }
    run(overlay, closing(), Course{1, leaveScale, 1, 0}, true);
}

} // namespace tavrine::OverlayTransition
