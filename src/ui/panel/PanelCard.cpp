#include "ui/panel/PanelCard.h"

#include "ui/theme/MotionSettings.h"
#include "ui/theme/PanelOverlays.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>
#include <vector>

namespace tavrine {

// Drawn over the card's children, so none of them covers the edge. The rows under it repaint on
// every keystroke and the search's progress bar on every frame, and an antialiased stroke around the
// whole card costs more than they do: the stroke is drawn only when an update reaches the edge, and
// then copied from a picture of it at the painter's scale.
class PanelCard::Border : public QWidget {
public:
    explicit Border(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(u"panelBorder"_qs);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const ThemeContext theme = ThemeScope::context(this);
        Stroke stroke{size(), 0, theme.tokens.panelCornerRadius, PanelCard::borderWidth(theme.preset()),
                      theme.color(theme.tokens.panelStroke)};
        if (!event->region().intersects(edge(stroke)))
            return;
        QPainter painter(this);
        // The picture is copied pixel for pixel only under a plain scale and a whole-pixel offset.
        const QTransform device = painter.deviceTransform();
        stroke.scale = device.m11();
        const bool copies = device.type() <= QTransform::TxScale && stroke.scale > 0 &&
                            device.m22() == stroke.scale && device.dx() == std::round(device.dx()) &&
                            device.dy() == std::round(device.dy());
        if (!copies) {
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter, stroke);
            return;
        }
        const bool wholePixels = stroke.scale == std::round(stroke.scale);
        if (!(stroke == drawn_))
            keepPicture(stroke, wholePixels);
        // Only the band holds pixels: copying the rest would blend a card's worth of nothing.
        const QRegion copied = event->region() & edge(stroke);
        if (!wholePixels) {
            painter.setClipRegion(copied);
            painter.drawImage(QPointF(0, 0), picture_);
            return;
        }
        for (const QRect& part : copied) {
            for (const Piece& piece : pieces_) {
                const QRect overlap = part & piece.points;
                if (!overlap.isEmpty())
                    painter.drawImage(overlap, piece.pixels,
                                      QRect((overlap.topLeft() - piece.points.topLeft()) * stroke.scale,
                                            overlap.size() * stroke.scale));
            }
        }
    }

private:
    struct Stroke {
        QSize size;
        qreal scale = 0;
        qreal radius = 0;
        qreal width = 0;
        QColor color;
        bool operator==(const Stroke&) const = default;
    };

    // A part of the band and its pixels.
    struct Piece {
        QRect points;
        QImage pixels;
    };

    // The stroke drawn whole, then kept as the pieces of its band: a picture of the whole card would
    // hold a card's worth of transparent pixels. Under a fractional scale the band's pieces do not
    // fall on whole pixels, and the whole picture is kept.
    void keepPicture(const Stroke& stroke, bool wholePixels) {
        QImage picture((QSizeF(stroke.size) * stroke.scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(stroke.scale);
        picture.fill(Qt::transparent);
        {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter, stroke);
        }
        pieces_.clear();
        picture_ = QImage();
        if (wholePixels) {
            for (const QRect& part : edge(stroke))
                pieces_.push_back(
                    {part, picture.copy(QRect(part.topLeft() * stroke.scale, part.size() * stroke.scale))});
        } else {
            picture_ = std::move(picture);
        }
        drawn_ = stroke;
    }

    void draw(QPainter& painter, const Stroke& stroke) const {
        strokeRoundedRect(painter, rect(), stroke.radius, stroke.color, StrokeStyle::inner(stroke.width));
    }
    // Where the stroke has pixels: a band along the sides, widened into squares at the corners.
    QRegion edge(const Stroke& stroke) const {
        const int side = int(std::ceil(stroke.width)) + 1;
        const int corner = int(std::ceil(continuousCornerReach * stroke.radius + stroke.width)) + 1;
        const QRect all = rect();
        QRegion band = QRegion(all).subtracted(QRegion(all.adjusted(side, side, -side, -side)));
        for (const QPoint& at : {all.topLeft(), QPoint(all.right() - corner + 1, all.top()),
                                 QPoint(all.left(), all.bottom() - corner + 1),
                                 QPoint(all.right() - corner + 1, all.bottom() - corner + 1)})
            band += QRect(at, QSize(corner, corner));
        return band;
    }

    std::vector<Piece> pieces_; // under a whole-pixel scale
    QImage picture_;            // under a fractional one
    Stroke drawn_;
};

PanelCard::PanelCard(QWidget* parent)
    : QWidget(parent)
    , frames_(this, [this] { return ambientRunning(); }) {
    setObjectName(u"panelCard"_qs);
    border_ = new Border(this);
}

qreal PanelCard::borderWidth(AppThemePreset preset) {
    return preset == AppThemePreset::pixelArt ? 1.5 : 1;
}

bool PanelCard::ambientRunning() const {
    return !MotionSettings::reduceMotion() && panelBackgroundMoves(ThemeScope::context(this).preset());
}

void PanelCard::setWindowComposited(bool composited) {
    if (composited == windowComposited_)
        return;
    windowComposited_ = composited;
    composedValid_ = false;
    shapeWindow();
    update();
}

QRegion PanelCard::shape() const {
    const QPainterPath outline =
        continuousRoundedRect(rect(), ThemeScope::context(this).tokens.panelCornerRadius);
    return QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill);
}

void PanelCard::shapeWindow() {
    // Only a translucent window shows black where nothing is drawn.
    QWidget* top = window();
    const bool shaped = !windowComposited_ && top != this && top->testAttribute(Qt::WA_TranslucentBackground);
    if (shapedWindow_ && (!shaped || shapedWindow_ != top)) {
        shapedWindow_->clearMask();
        shapedWindow_.clear();
    }
    if (!shaped)
        return;
    const QRegion region = shape().translated(mapTo(top, QPoint(0, 0)));
    if (top->mask() != region)
        top->setMask(region);
    shapedWindow_ = top;
}

void PanelCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const bool moves = panelBackgroundMoves(theme.preset());
    if (!moves && composedValid_ && composed_.size() == pixels) {
        painter.drawImage(QPointF(0, 0), composed_);
        return;
    }
    // The background is drawn square, then kept only inside the rounded shape, whose antialiased
    // edge a mask gives (a clip path would leave the corners jagged).
    if (composed_.size() != pixels)
        composed_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    composed_.setDevicePixelRatio(ratio);
    // Seen as it is, the card is opaque: its translucent layers lie on the window colour.
    QColor base = palette().color(QPalette::Window);
    base.setAlpha(255);
    composed_.fill(windowComposited_ ? QColor(Qt::transparent) : base);
    const qreal radius = theme.tokens.panelCornerRadius;
    if (mask_.size() != pixels || maskRadius_ != radius) {
        mask_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        mask_.setDevicePixelRatio(ratio);
        mask_.fill(Qt::transparent);
        QPainter shape(&mask_);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(continuousRoundedRect(rect(), radius), Qt::white);
        maskRadius_ = radius;
    }
    {
        QPainter layers(&composed_);
        layers.setRenderHint(QPainter::Antialiasing);
        if (moves) {
            background_.paint(layers, rect(), theme, ambientClockSeconds(), ambientRunning());
        } else {
            // Composed once and then copied: a picture of its layers would only double it.
            background_.invalidate();
            paintPanelBackgroundStill(layers, rect(), theme);
        }
        layers.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        layers.drawImage(QPointF(0, 0), mask_);
    }
    composedValid_ = true;
    // Only a moving background composes again on the next frame.
    if (!moves) {
        mask_ = QImage();
        maskRadius_ = -1;
    }
    painter.drawImage(QPointF(0, 0), composed_);
    frames_.followPaint();
}

void PanelCard::resizeEvent(QResizeEvent* event) {
    border_->setGeometry(rect());
    border_->raise();
    composedValid_ = false;
    QWidget::resizeEvent(event);
    shapeWindow();
}

void PanelCard::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    shapeWindow();
}

void PanelCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The card may have come into its window since it was last shaped.
    shapeWindow();
    frames_.sync();
}

void PanelCard::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    frames_.stop();
}

void PanelCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        composedValid_ = false;
        // A theme of other corners.
        shapeWindow();
        frames_.sync();
        update();
    }
    QWidget::changeEvent(event);
}

void PanelCard::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // A child added later would stand over the border.
    if (event->type() == QEvent::ChildAdded && border_)
        QMetaObject::invokeMethod(border_, qOverload<>(&QWidget::raise), Qt::QueuedConnection);
}

} // namespace tavrine
