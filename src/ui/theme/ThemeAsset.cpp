/*
 * Finds bitmaps in the resource folder, decodes them and can shift their saturation, contrast and
 * brightness. `image` reads the file on each call, while `cached` keeps the adjusted result,
 * including a null image for a name that wasn't found. The map behind `cached` is shared and
 * guarded by a mutex that is not held during decoding.
 */
#include "ui/theme/ThemeAsset.h"

#include "ui/theme/ResourceLocator.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>

#include <algorithm>

namespace tavrine::ThemeAsset {
namespace {

// `path` holds the resource folder and the asked name joined by a newline, not the located file.
struct CacheKey {
    QString path;
    Adjustments adjustments;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

// Must use only values that equality compares, so that equal keys hash alike.
size_t qHash(const CacheKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.path, key.adjustments.saturation, key.adjustments.contrast,
                      key.adjustments.brightness);
}

QMutex cacheMutex;
// Touch only with `cacheMutex` held. Nothing here removes entries, so each distinct name and
// adjustment stays in memory.
QHash<CacheKey, QImage>& cache() {
    static QHash<CacheKey, QImage> images;
    return images;
}

QImage decode(const QString& path) {
    QImageReader reader(path);
    QImage decoded = reader.read();
    if (decoded.isNull())
        return {};
    return decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QString locate(QStringView name) {
    const QString trimmed = name.trimmed().toString();
    if (trimmed.isEmpty())
        return {};
    const QString root = ResourceLocator::root();
    if (root.isEmpty())
        return {};
    const QString direct = root + u'/' + trimmed;
    if (QFileInfo::exists(direct))
        return direct;
    // The bundle's own search finds a resource by its file name at the top of the folder.
    const QString byName = root + u'/' + QFileInfo(trimmed).fileName();
    // For "art/paper.png" this tries "paper.png" directly under the root. A bare name gives the
    // same path twice, and the comparison saves the second look.
    if (byName != direct && QFileInfo::exists(byName))
        return byName;
    return {};
}

QImage image(QStringView name) {
    const QString path = locate(name);
    return path.isEmpty() ? QImage() : decode(path);
}

QImage adjusted(const QImage& source, const Adjustments& adjustments) {
    if (source.isNull() || adjustments == Adjustments{})
        return source;
    // The arithmetic needs plain components, not ones already multiplied by alpha, or translucent
    // pixels would shift wrongly. Alpha itself is carried over unchanged.
    QImage result = source.convertToFormat(QImage::Format_ARGB32);
    auto clamp = [](double value) { return std::clamp(value, 0.0, 1.0); };
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            double red = qRed(pixel) / 255.0, green = qGreen(pixel) / 255.0, blue = qBlue(pixel) / 255.0;
            // Saturation mixes each component with the pixel's luminance (Rec. 709 weights).
            const double luminance = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
            const double s = adjustments.saturation;
            red = luminance + (red - luminance) * s;
            green = luminance + (green - luminance) * s;
            blue = luminance + (blue - luminance) * s;
            auto tone = [&](double value) {
                // Contrast pivots on mid-grey and brightness is added after: 0.8 at contrast 0.5
                // and brightness 0.1 gives 0.75. Clamping comes last because saturation above 1
                // can already leave the 0 to 1 range.
                return clamp((value - 0.5) * adjustments.contrast + 0.5 + adjustments.brightness);
            };
            line[x] = qRgba(qRound(tone(red) * 255), qRound(tone(green) * 255), qRound(tone(blue) * 255),
                            qAlpha(pixel));
        }
    }
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage cached(QStringView name, const Adjustments& adjustments) {
    // Keyed by the resource folder and the name, so a hit touches no file, and a missing bitmap is
    // remembered as missing.
    const CacheKey key{ResourceLocator::root() + u'\n' + name.trimmed().toString(), adjustments};
    {
        // This lock ends with its block: the one below would deadlock if it were still held.
        QMutexLocker lock(&cacheMutex);
        const auto found = cache().constFind(key);
        if (found != cache().constEnd())
            return *found;
    }
    const QString path = locate(name);
    const QImage result = path.isEmpty() ? QImage() : adjusted(decode(path), adjustments);
    QMutexLocker lock(&cacheMutex);
    // Two threads that miss together both decode, and the later insert replaces the earlier one
    // under the same key.
    cache().insert(key, result);
    return result;
}

} // namespace tavrine::ThemeAsset
