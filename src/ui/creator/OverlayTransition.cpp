#include "ui/creator/OverlayTransition.h"

#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace tavrine::OverlayTransition {
namespace {

// A picture of the overlay drawn at a scale about its centre and an opacity, both following one
// animation from 0 to 1; it deletes itself at the end.
class TransitionPicture : public QWidget {
public:
    TransitionPicture(QWidget* host, const QRect& geometry, QPixmap picture, qreal fromScale, qreal toScale,
                      qreal fromOpacity, qreal toOpacity, const AppearanceAnimation& curve)
        : QWidget(host)
        , picture_(std::move(picture))
        , fromScale_(fromScale)
        , toScale_(toScale)
        , fromOpacity_(fromOpacity)
        , toOpacity_(toOpacity)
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
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A spring may overshoot: the scale follows it, the opacity stays within its bounds.
        const qreal scale = fromScale_ + (toScale_ - fromScale_) * progress_;
        const qreal opacity = std::clamp(fromOpacity_ + (toOpacity_ - fromOpacity_) * progress_, 0.0, 1.0);
        painter.setOpacity(opacity);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.drawPixmap(QPointF(0, 0), picture_);
    }

private:
    QPixmap picture_;
    qreal fromScale_;
    qreal toScale_;
    qreal fromOpacity_;
    qreal toOpacity_;
    qreal progress_ = 0;
    ThemeAnimation* animation_;
};

AppearanceAnimation curveOf(const QWidget* overlay) {
    return ThemeScope::context(overlay).tokens.animation;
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
        auto* shown = new TransitionPicture(host, overlay->geometry(), picture, enterScale, 1.0, 0.0, 1.0,
                                            curveOf(overlay));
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
        auto* gone = new TransitionPicture(host, geometry, picture, 1.0, leaveScale, 1.0, 0.0, curve);
        gone->show();
        gone->raise();
        QObject::connect(gone->animation(), &QAbstractAnimation::finished, gone, &QObject::deleteLater);
        gone->animation()->start();
    });
}

} // namespace tavrine::OverlayTransition
