#include "ui/theme/SurfaceCache.h"

#include "ui/theme/Shapes.h"
#include "ui/theme/UiTestSupport.h"

#include <QPixmapCache>
#include <QWidget>

#include <cmath>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// A capsule with an outline: several antialiased shapes, as a row's or a badge's background has.
void paintShapes(QPainter& painter, const QRectF& area) {
    fillCapsule(painter, area, QColor(40, 120, 220, 180));
    strokeCapsule(painter, area, QColor(250, 160, 30), StrokeStyle::inner(1.5));
}

// The largest difference of a channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

QImage canvas(qreal scale) {
    QImage image(QSize(120, 60) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(245, 240, 230));
    return image;
}

// Kept pictures are copied pixel for pixel, so they must be drawn, on the pool's thread, at the scale
// of the device they land on; under a transform that would resample them the shapes are drawn as they
// are.
TEST(SurfaceCacheTest, AKeptPictureLooksAsTheShapesDrawnDirectly) {
    struct Case {
        const char* name;
        qreal scale;
        qreal rotation;
    };
    for (const Case& test : {Case{"at 1x", 1, 0}, Case{"at 2x", 2, 0}, Case{"rotated", 1, 10}}) {
        SCOPED_TRACE(test.name);
        QPixmapCache::clear();
        const QRectF rect(12, 10, 90, 30);
        int paints = 0;
        const auto countedShapes = [&](QPainter& painter, const QRectF& area) {
            ++paints;
            paintShapes(painter, area);
        };
        QImage direct = canvas(test.scale);
        QImage kept = canvas(test.scale);
        QImage again = canvas(test.scale);
        for (QImage* image : {&direct, &kept, &again}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.rotate(test.rotation);
            if (image == &direct) {
                painter.translate(rect.topLeft());
                paintShapes(painter, QRectF(QPointF(0, 0), rect.size()));
            } else {
                paintCachedPicture(painter, rect, PictureKey(u"test.capsule"), countedShapes);
            }
        }
        EXPECT_EQ(paints, test.rotation == 0 ? 1 : 2); // the second copy comes from the cache
        EXPECT_LE(largestDifference(direct.convertToFormat(QImage::Format_ARGB32),
                                    kept.convertToFormat(QImage::Format_ARGB32)),
                  3);
    }
}

// Rows of many heights share one banded picture, and each looks as if its own were kept.
TEST(SurfaceCacheTest, ABandedPictureLooksAsTheWholeOneAtAnyHeight) {
    const auto roundedRect = [](QPainter& painter, const QRectF& area) {
        fillRoundedRect(painter, area, 10, QColor(40, 120, 220, 180));
        strokeRoundedRect(painter, area, 10, QColor(250, 160, 30), StrokeStyle::inner(1.2));
    };
    const qreal cap = std::ceil(continuousCornerReach * 10) + 2;
    for (const qreal scale : {1.0, 2.0}) {
        QPixmapCache::clear();
        int bandedPaints = 0;
        const auto countedRect = [&](QPainter& painter, const QRectF& area) {
            ++bandedPaints;
            roundedRect(painter, area);
        };
        // The last is too short for a band between its caps.
        for (const qreal height : {40.0, 57.0, 150.0, 20.0}) {
            SCOPED_TRACE(::testing::Message() << "height " << height << " at " << scale << "x");
            const QRectF rect(6, 4, 100, height);
            QImage whole(QSize(112, 160) * scale, QImage::Format_ARGB32_Premultiplied);
            whole.setDevicePixelRatio(scale);
            whole.fill(QColor(245, 240, 230));
            QImage banded = whole;
            {
                QPainter painter(&whole);
                paintCachedPicture(painter, rect, PictureKey(u"test.whole"), roundedRect);
            }
            {
                QPainter painter(&banded);
                paintCachedBandedPicture(painter, rect, cap, PictureKey(u"test.banded"), countedRect);
            }
            EXPECT_EQ(largestDifference(whole.convertToFormat(QImage::Format_ARGB32),
                                        banded.convertToFormat(QImage::Format_ARGB32)),
                      0);
        }
        EXPECT_EQ(bandedPaints, 2); // one banded picture for the three tall rows, one for the short
    }
}

// A widget drawn into a sharper picture than its screen's (the gallery, a window's snapshot) gets its
// kept pictures at that picture's scale.
TEST(SurfaceCacheTest, AWidgetRenderedAtTwiceItsScreensScaleGetsSharpPictures) {
    class Capsule : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            paintCachedPicture(painter, QRectF(rect()), PictureKey(u"test.widget"), paintShapes);
        }
    };
    QPixmapCache::clear();
    Capsule widget;
    widget.resize(90, 30);
    QImage rendered(QSize(90, 30) * 2, QImage::Format_ARGB32_Premultiplied);
    rendered.setDevicePixelRatio(2);
    rendered.fill(Qt::transparent);
    widget.render(&rendered, QPoint(), QRegion(), QWidget::DrawChildren);
    QImage direct(rendered.size(), QImage::Format_ARGB32_Premultiplied);
    direct.setDevicePixelRatio(2);
    direct.fill(Qt::transparent);
    {
        QPainter painter(&direct);
        painter.setRenderHint(QPainter::Antialiasing);
        paintShapes(painter, QRectF(0, 0, 90, 30));
    }
    EXPECT_LE(largestDifference(direct.convertToFormat(QImage::Format_ARGB32),
                                rendered.convertToFormat(QImage::Format_ARGB32)),
              3);
}

TEST(SurfaceCacheTest, KeysKeepTheirPartsApart) {
    const auto key = [](auto... parts) {
        PictureKey made(u"kind");
        (made << ... << parts);
        return made.text();
    };
    EXPECT_NE(key(u"ab"_qs, u"c"_qs), key(u"a"_qs, u"bc"_qs));
    EXPECT_NE(key(qint64(12), qint64(3)), key(qint64(1), qint64(23)));
    EXPECT_NE(key(QColor(10, 20, 30)), key(QColor(10, 20, 31)));
    EXPECT_NE(key(QColor(10, 20, 30)), key(QColor(10, 20, 30, 254)));
    EXPECT_NE(key(QColor()), key(QColor(0, 0, 0, 0)));
    EXPECT_EQ(key(u"a"_qs, 1.5, QColor(1, 2, 3)), key(u"a"_qs, 1.5, QColor(1, 2, 3)));
}

} // namespace
} // namespace tavrine
