/*
 * Runs a paint callback against a custom paint engine that forwards shapes and images to a picture
 * but holds text back, recording it instead. Each record keeps the text's colour, font, glyph
 * coverage with and without the clip, and the pixels already painted behind it. An
 * application-wide event filter supplies the widget that was painting at that moment. Once
 * painting has ended, the finished picture is sampled again at each text's area, so later drawing
 * over a text shows as a difference between the two samples.
 */
#include "TextProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextItem>

#include <cmath>
#include <optional>

namespace tavrine::gallery {
namespace {

// Knows which widget is painting: the widget render() last sent a paint event to. A parent paints
// before its children, and nothing paints after them.
class PaintingWidget : public QObject {
public:
    // The filter sits on the application object, which must therefore exist before a probe starts.
    // It sees events before their receivers do, so the widget is noted before its own painting
    // begins.
    PaintingWidget() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintingWidget() override { QCoreApplication::instance()->removeEventFilter(this); }
    QWidget* widget() const { return widget_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            widget_ = static_cast<QWidget*>(watched);
        // Returning false lets the event go on to the widget; returning true would stop it from
        // painting.
        return false;
    }

private:
    // Null until the first paint event arrives, so text the callback draws directly before then
    // has no widget. The guarded pointer also turns null if the widget is destroyed.
    QPointer<QWidget> widget_;
};

// Draws everything it is given onto `picture` with a painter of its own, except text, which it
// records. Clips are kept in device pixels, together with the clip render() gives each widget.
class ProbeEngine final : public QPaintEngine {
public:
    ProbeEngine(QImage* picture, std::vector<ProbedText>* texts, const PaintingWidget* painting)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , picture_(picture)
        , texts_(texts)
        , painting_(painting) {}

    using QPaintEngine::drawEllipse;
    using QPaintEngine::drawLines;
    using QPaintEngine::drawPoints;
    using QPaintEngine::drawPolygon;
    using QPaintEngine::drawRects;

    bool begin(QPaintDevice*) override {
        // The device passed in is ignored: drawing goes to the picture, which must outlive this
        // painter.
        target_.begin(picture_);
        return true;
    }
    bool end() override {
        target_.end();
        return true;
    }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& changed) override {
        const DirtyFlags dirty = changed.state();
        // The transform first: a clip that comes with it is in its coordinates.
        if (dirty & DirtyTransform) {
            transform_ = changed.transform();
            target_.setWorldTransform(transform_);
        }
        if (dirty & DirtyPen)
            target_.setPen(changed.pen());
        if (dirty & DirtyBrush)
            target_.setBrush(changed.brush());
        if (dirty & DirtyBrushOrigin)
            target_.setBrushOrigin(changed.brushOrigin());
        if (dirty & DirtyFont)
            target_.setFont(changed.font());
        if (dirty & DirtyBackground)
            target_.setBackground(changed.backgroundBrush());
        if (dirty & DirtyBackgroundMode)
            target_.setBackgroundMode(changed.backgroundMode());
        if (dirty & DirtyHints) {
            // Setting hints only adds to those already on, so the old ones are cleared first.
            // Otherwise antialiasing, once on, would stay on after the source painter had turned
            // it off.
            target_.setRenderHints(target_.renderHints(), false);
            target_.setRenderHints(changed.renderHints(), true);
        }
        if (dirty & DirtyCompositionMode)
            target_.setCompositionMode(changed.compositionMode());
        if (dirty & DirtyOpacity)
            target_.setOpacity(changed.opacity());
        if (dirty & DirtyClipRegion) {
            // The region becomes a path so that both kinds of clip share clipTo().
            QPainterPath path;
            path.addRegion(changed.clipRegion());
            clipTo(path, changed.clipOperation());
        }
        if (dirty & DirtyClipPath)
            clipTo(changed.clipPath(), changed.clipOperation());
        if (dirty & DirtyClipEnabled) {
            // Only the flag changes here. The stored clip is kept, so turning clipping off and on
            // again brings it back.
            clipEnabled_ = changed.isClipEnabled();
            clipChanged_ = true;
        }
    }

    void drawPath(const QPainterPath& path) override {
        // Each drawing call starts with prepare(), because render() can change the system clip
        // without a call to updateState().
        prepare();
        target_.drawPath(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        prepare();
        if (mode == PolylineMode)
            target_.drawPolyline(points, count);
        else
            target_.drawPolygon(points, count, mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    }
    void drawRects(const QRectF* rects, int count) override {
        prepare();
        target_.drawRects(rects, count);
    }
    void drawLines(const QLineF* lines, int count) override {
        prepare();
        target_.drawLines(lines, count);
    }
    void drawEllipse(const QRectF& rect) override {
        prepare();
        target_.drawEllipse(rect);
    }
    void drawPoints(const QPointF* points, int count) override {
        prepare();
        target_.drawPoints(points, count);
    }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override {
        prepare();
        target_.drawPixmap(rect, pixmap, source);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override {
        prepare();
        target_.drawImage(rect, image, source, flags);
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override {
        prepare();
        target_.drawTiledPixmap(rect, pixmap, offset);
    }

    void drawTextItem(const QPointF& origin, const QTextItem& item) override {
        prepare();
        // The line's box, widened for glyphs that reach past their advance (italics, overhangs).
        const qreal lineHeight = item.ascent() + item.descent();
        // With origin (10, 20), ascent 12, descent 4 and width 50, the line height is 16 and the
        // box starts at (10, 8), 50 by 16. Widened by 8 at the sides and 4 above and below, it
        // starts at (2, 4), 66 by 24.
        const QRectF box = QRectF(origin.x(), origin.y() - item.ascent(), item.width(), lineHeight)
                               .adjusted(-lineHeight / 2, -lineHeight / 4, lineHeight / 2, lineHeight / 4);
        // Mapped to device pixels, rounded outwards and cut to the picture. Text wholly outside
        // the picture leaves no record.
        const QRect area = transform_.mapRect(box).toAlignedRect().intersected(picture_->rect());
        if (area.isEmpty())
            return;
        ProbedText text;
        text.widget = painting_->widget();
        text.text = item.text();
        QColor color = target_.pen().color();
        // The masks below are drawn at full opacity, so the painter's opacity is folded into the
        // colour: alpha 0.8 at opacity 0.5 is recorded as 0.4.
        color.setAlphaF(color.alphaF() * float(target_.opacity()));
        text.color = color;
        text.font = item.font();
        text.area = area;
        text.ink = coverage(origin, item, area, std::nullopt);
        // Without a clip the two masks would be equal, so the first is reused. Where they differ,
        // the clip has cut glyphs off.
        text.shown = effectiveClip_ ? coverage(origin, item, area, effectiveClip_) : text.ink;
        // Copied now, before later drawing can cover the area. As text never reaches the picture,
        // this holds no glyphs of this or an earlier item.
        text.behind = picture_->copy(area);
        texts_->push_back(std::move(text));
    }

private:
    void clipTo(const QPainterPath& path, Qt::ClipOperation operation) {
        // The path is mapped with the transform in force when the clip is set, so later transforms
        // don't move it. An intersection with no stored clip falls to the last branch and simply
        // becomes the clip.
        const QPainterPath device = transform_.map(path);
        if (operation == Qt::NoClip) {
            clip_.reset();
            clipEnabled_ = false;
        } else if (operation == Qt::IntersectClip && clip_) {
            clip_ = clip_->intersected(device);
            clipEnabled_ = true;
        } else {
            clip_ = device;
            clipEnabled_ = true;
        }
        clipChanged_ = true;
    }

    // Gives the painter the clip in force: the widget's, from render(), and the painter's own.
    void prepare() {
        const QRegion system = systemClip();
        // Rebuilding the clip is skipped when neither source has changed. The changed flag starts
        // out true, so the first drawing call gets through.
        if (!clipChanged_ && system == system_)
            return;
        clipChanged_ = false;
        system_ = system;
        std::optional<QPainterPath> effective;
        if (clipEnabled_ && clip_)
            effective = *clip_;
        // An empty system region means no limit from render(), not that everything is hidden, so
        // it must not be intersected.
        if (!system.isEmpty()) {
            QPainterPath systemPath;
            systemPath.addRegion(system);
            effective = effective ? effective->intersected(systemPath) : systemPath;
        }
        // The effective clip is already in device pixels, so the transform is reset while it is
        // set and restored afterwards. Left in place, it would be applied to the clip twice.
        target_.setWorldTransform(QTransform());
        if (effective)
            target_.setClipPath(*effective);
        else
            target_.setClipping(false);
        target_.setWorldTransform(transform_);
        effectiveClip_ = effective;
    }

    // The pixels the item's glyphs cover over `area`, inside `clip` when one is given.
    QImage coverage(const QPointF& origin, const QTextItem& item, const QRect& area,
                    const std::optional<QPainterPath>& clip) const {
        QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter painter(&mask);
        painter.setRenderHints(target_.renderHints());
        // Moves the area's top left corner to the mask's origin: for an area at (4, 8), that
        // device pixel becomes (0, 0).
        const QTransform toMask = QTransform::fromTranslate(-area.left(), -area.top());
        // The clip needs only the shift, so it is set before the world transform, which takes the
        // glyphs from painter to device coordinates and then shifts them.
        if (clip)
            painter.setClipPath(toMask.map(*clip));
        painter.setWorldTransform(transform_ * toMask);
        painter.setPen(Qt::white);
        painter.drawTextItem(origin, item);
        painter.end();
        // Only the alpha is kept, one byte per pixel from 0 for untouched to 255 for fully
        // covered.
        return mask.convertToFormat(QImage::Format_Alpha8);
    }

    // These three are borrowed from probeText(), which keeps them alive longer than the engine.
    QImage* picture_;
    std::vector<ProbedText>* texts_;
    const PaintingWidget* painting_;
    QPainter target_;
    QTransform transform_;
    std::optional<QPainterPath> clip_;
    bool clipEnabled_ = false;
    bool clipChanged_ = true;
    QRegion system_;
    std::optional<QPainterPath> effectiveClip_;
};

// A paint device with no pixels of its own: it gives QPainter the probe engine and answers size
// and resolution queries.
class ProbeDevice final : public QPaintDevice {
public:
    ProbeDevice(QSize size, qreal scale, ProbeEngine* engine)
        : size_(size)
        , scale_(scale)
        , engine_(engine) {}
    ~ProbeDevice() override = default;

    QPaintEngine* paintEngine() const override { return engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const int dpi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return int(size_.width() * 25.4 / dpi);
        case PdmHeightMM:
            return int(size_.height() * 25.4 / dpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDevicePixelRatio:
            // This metric is a whole number, so a scale of 1.5 becomes 1 here. The scaled metric
            // below carries the fraction, as 1.5 times Qt's fixed factor.
            return int(scale_);
        case PdmDevicePixelRatioScaled:
            return int(scale_ * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size_;
    qreal scale_;
    ProbeEngine* engine_;
};

} // namespace

ProbedPicture probeText(QSize size, qreal scale, const std::function<void(QPainter&)>& paint) {
    ProbedPicture result;
    // The picture is in device pixels: 620 by 380 at scale 1.5 gives 930 by 570. A new QImage has
    // undefined contents, hence the clearing.
    result.background = QImage(size * scale, QImage::Format_ARGB32_Premultiplied);
    result.background.fill(Qt::transparent);
    {
        // Declaration order matters: the painter goes first, which ends the engine's painting,
        // then the device, the engine and finally the event filter.
        const PaintingWidget painting;
        ProbeEngine engine(&result.background, &result.texts, &painting);
        ProbeDevice device(size, scale, &engine);
        QPainter painter(&device);
        paint(painter);
    }
    // Runs after the block so that the picture is finished. If nothing was drawn over a text, this
    // copy equals the one taken behind it.
    for (ProbedText& text : result.texts)
        text.after = result.background.copy(text.area);
    return result;
}

} // namespace tavrine::gallery
