#pragma once

// The one loader of theme bitmaps ("ThemeTextures/medieval-parchment.png", ...), by path relative to
// the resource folder.

#include <QImage>
#include <QString>
#include <QStringView>

namespace tavrine::ThemeAsset {

// The file a name leads to: the trimmed name under the resource folder, else a file of the same
// name at the folder's top. Empty for a blank name or when neither exists.
QString locate(QStringView name);

// The bitmap read from that file now; a null image when the name is blank, no file exists or the
// file does not decode (a file that exists but does not decode ends the search).
QImage image(QStringView name);

// Colour adjustments of a bitmap layer, applied in this order: saturation (0 grey, 1 unchanged),
// contrast around mid-grey (1 unchanged), brightness added (0 unchanged).
struct Adjustments {
    double saturation = 1;
    double contrast = 1;
    double brightness = 0;

    friend bool operator==(const Adjustments&, const Adjustments&) = default;
};

QImage adjusted(const QImage& source, const Adjustments& adjustments);

// The bitmap decoded and adjusted once and kept for the life of the process (the resources do not
// change while it runs), so painting never reads a file. Null when image() is.
QImage cached(QStringView name, const Adjustments& adjustments = {});

} // namespace tavrine::ThemeAsset
