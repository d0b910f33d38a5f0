// The paper textures and the pixel trim strip.

#include "Generators.h"
#include "Noise.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace assets {
namespace {

int clampByte(double value) {
    return std::clamp(int(std::lround(value)), 0, 255);
}

QRgb mix(QColor a, QColor b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return qRgb(clampByte(a.red() + (b.red() - a.red()) * t),
                clampByte(a.green() + (b.green() - a.green()) * t),
                clampByte(a.blue() + (b.blue() - a.blue()) * t));
}

// Thin curved fibres laid over paper: random short walks in a colour of low opacity.
void drawFibres(QImage& image, Random& random, int count, QColor color, double minLength, double maxLength,
                double width) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        QPointF point(random.range(0, image.width()), random.range(0, image.height()));
        double angle = random.range(0, 6.2832);
        const double length = random.range(minLength, maxLength);
        QPainterPath path(point);
        for (double walked = 0; walked < length; walked += 6) {
            angle += random.range(-0.35, 0.35);
            point += QPointF(std::cos(angle) * 6, std::sin(angle) * 6);
            path.lineTo(point);
        }
        QColor stroke = color;
        stroke.setAlphaF(float(color.alphaF() * random.range(0.5, 1.0)));
        painter.setPen(
            QPen(stroke, width * random.range(0.6, 1.3), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
}

} // namespace

QImage medievalParchment() {
    const int width = 1024, height = 768;
    QImage image(width, height, QImage::Format_RGB32);
    const QColor light(236, 204, 146), mid(212, 164, 92), dark(164, 112, 54);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double broad = fractalNoise(x / 170.0, y / 170.0, 64, 5, 11);
            const double mottled = fractalNoise(x / 38.0, y / 38.0, 256, 3, 23);
            const double grain = hash01(x, y, 37) - 0.5;
            // Stains: where a slow noise rises above a threshold the paper darkens softly.
            const double stainField = fractalNoise(x / 260.0 + 9, y / 260.0 + 4, 64, 3, 41);
            const double stain = std::clamp((stainField - 0.62) * 5, 0.0, 1.0);
            // Vignette: the edges of the sheet are older and darker.
            const double dx = (x - width / 2.0) / (width / 2.0), dy = (y - height / 2.0) / (height / 2.0);
            const double vignette = std::clamp((dx * dx + dy * dy - 0.45) * 0.5, 0.0, 1.0);
            double tone = 0.32 + (broad - 0.5) * 0.8 + (mottled - 0.5) * 0.3;
            tone += stain * 0.3 + vignette * 0.4;
            QColor base =
                QColor::fromRgb(tone < 0.5 ? mix(light, mid, tone * 2) : mix(mid, dark, (tone - 0.5) * 2));
            line[x] = qRgb(clampByte(base.red() + grain * 10), clampByte(base.green() + grain * 9),
                           clampByte(base.blue() + grain * 7));
        }
    }
    Random random(7);
    drawFibres(image, random, 420, QColor(120, 76, 30, 34), 20, 90, 0.8);
    drawFibres(image, random, 260, QColor(255, 240, 205, 40), 16, 70, 0.9);
    // A few darker specks of old ink and dust.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        painter.setBrush(QColor(96, 58, 22, int(random.range(30, 90))));
        const double r = random.range(0.5, 1.8);
        painter.drawEllipse(QPointF(random.range(0, width), random.range(0, height)), r, r);
    }
    return image;
}

QImage pixelPaperTile() {
    // Coarse pixels on purpose: the tile is stretched over the panel with interpolation off, so each
    // pixel becomes a crisp block of about four screen pixels.
    const int width = 180, height = 120;
    const std::array<QColor, 5> palette{QColor(222, 160, 82), QColor(236, 180, 98), QColor(246, 198, 116),
                                        QColor(250, 214, 142), QColor(253, 230, 172)};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double field = fractalNoise(x / 22.0, y / 22.0, 64, 3, 5);
            const double level = std::clamp(0.35 + (field - 0.5) * 1.8, 0.0, 0.999) * (palette.size() - 1);
            const int index = int(level) + (level - int(level) > bayer(x, y) ? 1 : 0);
            image.setPixel(x, y, palette[size_t(std::min<int>(index, int(palette.size()) - 1))].rgb());
        }
    }
    // Fibres and flecks, one pixel wide.
    Random random(19);
    for (int i = 0; i < 70; ++i) {
        int x = random.below(width), y = random.below(height);
        const int length = 3 + random.below(6);
        const bool horizontal = random.next() < 0.6;
        for (int step = 0; step < length; ++step) {
            image.setPixel((x + width) % width, (y + height) % height,
                           palette[size_t(random.below(2))].rgb());
            (horizontal ? x : y) += 1;
            if (random.next() < 0.25)
                (horizontal ? y : x) += random.next() < 0.5 ? -1 : 1;
        }
    }
    for (int i = 0; i < 40; ++i)
        image.setPixel(random.below(width), random.below(height), QColor(196, 132, 64).rgb());
    return image;
}

QImage sakuraWashiTile() {
    const int size = 768;
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double cloud = fractalNoise(x / 96.0, y / 96.0, 8, 4, 3);
            const double grain = hash01(x, y, 91) - 0.5;
            const double blush =
                std::clamp((fractalNoise(x / 220.0, y / 220.0, 4, 2, 17) - 0.55) * 3, 0.0, 1.0);
            line[x] = qRgb(clampByte(250 + (cloud - 0.5) * 10 + grain * 5),
                           clampByte(244 + (cloud - 0.5) * 12 + grain * 5 - blush * 10),
                           clampByte(238 + (cloud - 0.5) * 12 + grain * 5 - blush * 4));
        }
    }
    Random random(29);
    // Long kozo fibres, pale and a little pink, as in mulberry paper.
    drawFibres(image, random, 340, QColor(255, 255, 255, 120), 60, 260, 1.1);
    drawFibres(image, random, 160, QColor(214, 150, 168, 46), 40, 200, 0.8);
    drawFibres(image, random, 200, QColor(170, 140, 120, 28), 30, 120, 0.6);
    return image;
}

QImage pixelTrim() {
    // A pixel frame strip, 18 pixels high. It is drawn turned half a turn at the panel's bottom, so
    // row 0 lies on the panel's edge and row 17 faces the content.
    const int width = 1600, height = 18;
    const QColor outline(58, 28, 10), woodDark(118, 66, 28), wood(150, 88, 40), woodLight(176, 110, 52),
        gold(240, 184, 64), goldLight(255, 228, 140), goldDark(176, 118, 30), shade(80, 40, 14, 120);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < width; ++x) {
        image.setPixelColor(x, 0, outline);
        image.setPixelColor(x, 1, outline);
        image.setPixelColor(x, 2, woodDark);
        for (int y = 3; y <= 12; ++y) {
            // Wood grain: a slow noise decides between three browns, dithered.
            const double grain = fractalNoise(x / 14.0, y / 3.0, 512, 2, 13);
            const double t = grain + (bayer(x, y) - 0.5) * 0.25;
            image.setPixelColor(x, y, t < 0.42 ? woodDark : t < 0.62 ? wood : woodLight);
        }
        image.setPixelColor(x, 13, goldDark);
        image.setPixelColor(x, 14, gold);
        image.setPixelColor(x, 15, goldLight);
        image.setPixelColor(x, 16, outline);
        image.setPixelColor(x, 17, shade);
    }
    // Gold studs every 12 pixels in the wood band. Light falls from the top left of the screen, which
    // is the bottom right of the strip before it is turned.
    for (int x = 4; x + 4 < width; x += 12) {
        for (int dy = 0; dy < 4; ++dy) {
            for (int dx = 0; dx < 4; ++dx) {
                const bool corner = (dx == 0 || dx == 3) && (dy == 0 || dy == 3);
                if (corner)
                    continue;
                QColor color = gold;
                if (dx + dy >= 5)
                    color = goldLight;
                else if (dx + dy <= 1)
                    color = goldDark;
                image.setPixelColor(x + dx, 6 + dy, color);
            }
        }
        image.setPixelColor(x + 1, 5, outline);
        image.setPixelColor(x + 2, 5, outline);
    }
    return image;
}

} // namespace assets
