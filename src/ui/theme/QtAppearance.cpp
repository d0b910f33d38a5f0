/*
 * Turns the toolkit-free appearance values into Qt colours, gradients and fonts. Colour
 * conversions end in the SrgbColor overload of toQColor(), which does the clamping. Fonts go
 * through toQFont(), whose first call registers font files found on disk and which then asks for
 * families by preference, so a missing face falls back to a DejaVu one. That first call needs a
 * running QGuiApplication, as QFontDatabase does.
 */
#include "ui/theme/QtAppearance.h"

#include <QFileInfo>
#include <QFontDatabase>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace tavrine {

QColor toQColor(const SrgbColor& color) {
    // Out-of-range components are cut to the nearest end, so 1.2 becomes 1; QColor would otherwise
    // take such a red, green or blue as extended RGB.
    auto unit = [](double value) { return std::clamp(value, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(unit(color.red)), static_cast<float>(unit(color.green)),
                            static_cast<float>(unit(color.blue)), static_cast<float>(unit(color.alpha)));
}

QColor toQColor(const AppearanceColor& color, const ColorEnvironment& environment) {
    return toQColor(color.resolved(environment));
}

AppearanceColor toAppearanceColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return AppearanceColor::rgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

QColor withOpacity(QColor color, qreal factor) {
    // Scales the alpha the colour already has and does not replace it: 0.5 with a factor of 0.4
    // gives 0.2.
    color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}

QColor srgb(double red, double green, double blue, double alpha) {
    return toQColor(SrgbColor{red, green, blue, alpha});
}

QLinearGradient evenGradient(QPointF start, QPointF end, std::initializer_list<QColor> colors) {
    QLinearGradient gradient(start, end);
    // Counting at least two colours avoids dividing by zero for a single one, which then sits at
    // 0. Three colours land at 0, 0.5 and 1.
    const qreal last = qreal(std::max<size_t>(colors.size(), 2) - 1);
    qreal index = 0;
    for (const QColor& color : colors)
        gradient.setColorAt(std::min(index++ / last, qreal(1)), color);
    return gradient;
}

namespace {

struct FontFace {
    QString family;
    QString folder; // where its Debian package puts the files
    QStringList files;
};

// The family names have to match what QFontDatabase reports, since registerFaces() compares them
// exactly, and what fontFamilies() asks for.
const std::array<FontFace, 5>& bundledFaces() {
    static const std::array<FontFace, 5> faces{{
        {u"Roboto"_qs,
         u"/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"_qs,
         {u"Roboto-Regular.ttf"_qs, u"Roboto-Medium.ttf"_qs, u"Roboto-Bold.ttf"_qs, u"Roboto-Black.ttf"_qs,
          u"Roboto-Light.ttf"_qs, u"Roboto-Thin.ttf"_qs}},
        {u"Roboto Condensed"_qs,
         u"/usr/share/fonts/truetype/roboto/unhinted"_qs,
         {u"RobotoCondensed-Regular.ttf"_qs, u"RobotoCondensed-Medium.ttf"_qs, u"RobotoCondensed-Bold.ttf"_qs,
          u"RobotoCondensed-Light.ttf"_qs}},
        {u"Quicksand"_qs,
         u"/usr/share/fonts/truetype/quicksand"_qs,
         {u"Quicksand-Regular.ttf"_qs, u"Quicksand-Bold.ttf"_qs}},
        {u"EB Garamond"_qs,
         u"/usr/share/fonts/opentype/ebgaramond"_qs,
         {u"EBGaramond12-Regular.otf"_qs, u"EBGaramond12-Bold.otf"_qs}},
        {u"JetBrains Mono"_qs,
         u"/usr/share/fonts/truetype/jetbrains-mono"_qs,
         {u"JetBrainsMono-Regular.ttf"_qs, u"JetBrainsMono-Medium.ttf"_qs, u"JetBrainsMono-SemiBold.ttf"_qs,
          u"JetBrainsMono-Bold.ttf"_qs, u"JetBrainsMono-ExtraBold.ttf"_qs}},
    }};
    return faces;
}

void registerFaces() {
    const QStringList known = QFontDatabase::families();
    for (const FontFace& face : bundledFaces()) {
        // A family the system already offers is left as it is, so none of its files are added a
        // second time.
        if (known.contains(face.family))
            continue;
        for (const QString& file : face.files) {
            const QString path = face.folder + u'/' + file;
            // Absent files are passed over silently; a package that is not installed just leaves
            // its family to the fallbacks.
            if (QFileInfo::exists(path))
                QFontDatabase::addApplicationFont(path);
        }
    }
}

} // namespace

// Listed in order of preference, which Qt follows when it resolves the font. The width counts for
// the standard design alone; the other three return before it is looked at.
QStringList fontFamilies(FontDesign design, FontWidth width) {
    switch (design) {
    case FontDesign::rounded:
        return {u"Quicksand"_qs, u"DejaVu Sans"_qs};
    case FontDesign::serif:
        return {u"EB Garamond"_qs, u"DejaVu Serif"_qs};
    case FontDesign::monospaced:
        return {u"JetBrains Mono"_qs, u"DejaVu Sans Mono"_qs};
    case FontDesign::standard:
        break;
    }
    if (width == FontWidth::condensed)
        return {u"Roboto Condensed"_qs, u"DejaVu Sans Condensed"_qs, u"DejaVu Sans"_qs};
    return {u"Roboto"_qs, u"DejaVu Sans"_qs};
}

QFont toQFont(FontDesign design, double pixelSize, FontWeight weight, FontWidth width) {
    // Registration touches the disk, so it runs once per process, and threads that arrive
    // meanwhile wait until the faces are there.
    static std::once_flag registered;
    std::call_once(registered, registerFaces);
    QFont font;
    const QStringList families = fontFamilies(design, width);
    font.setFamilies(families);
    // Qt takes whole pixel sizes above zero: 12.5 becomes 13, and 0.3 is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(static_cast<QFont::Weight>(numericWeight(weight)));
    // The hint guides Qt's choice of a substitute when none of the named families is installed.
    font.setStyleHint(design == FontDesign::monospaced ? QFont::Monospace
                      : design == FontDesign::serif    ? QFont::Serif
                                                       : QFont::SansSerif);
    if (design == FontDesign::monospaced)
        font.setFixedPitch(true);
    // Kerning stays on; hinting off keeps glyph shapes the same at every size and screen.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont toQFont(const AppFontDescriptor& descriptor) {
    return toQFont(descriptor.design, descriptor.pixelSize, descriptor.weight, descriptor.width);
}

} // namespace tavrine
