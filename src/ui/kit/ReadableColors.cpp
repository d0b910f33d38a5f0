/*
 * Chooses text, fill and border colours by measured contrast. Translucent colours are composited
 * over what lies beneath them before they are measured, since a ratio only means something for the
 * colours that reach the screen. Text is measured against the result of surfaceWith, while
 * visibleEdge compares the inside of a control with its surroundings.
 */
#include "ui/kit/ReadableColors.h"

#include "ui/theme/Contrast.h"
#include "ui/theme/QtAppearance.h"

namespace tavrine {
namespace {

// Enough difference for a hairline to be seen, not read.
constexpr double edgeContrast = 1.25;

} // namespace

QColor surfaceWith(const QColor& fill, const ThemeContext& theme) {
    return composited(fill, textSurface(theme));
}

QColor readableTextOn(const QColor& fill, const ThemeContext& theme, qreal opacity) {
    const QColor surface = surfaceWith(fill, theme);
    const QColor primary = theme.system(SystemColor::primary);
    if (contrastRatio(composited(primary, surface), surface) >= controlTextContrast)
        return withOpacity(primary, opacity);
    const QColor light = srgb(1, 1, 1, 0.96);
    const QColor dark = srgb(0.08, 0.06, 0.05, 0.92);
    const bool lightReads = contrastRatio(composited(light, surface), surface) >=
                            contrastRatio(composited(dark, surface), surface);
    // The requested opacity is applied after the choice and has no part in the contrast measured
    // above.
    return withOpacity(lightReads ? light : dark, opacity);
}

QColor textColorOn(const AppearanceColor& color, const QColor& fill, const ThemeContext& theme) {
    return legibleOn(theme.text(color), surfaceWith(fill, theme), controlTextContrast);
}

FilledFace filledFace(const QColor& fill) {
    const QColor white(Qt::white);
    const QColor dark = srgb(0.08, 0.06, 0.05);
    const double whiteContrast = contrastRatio(white, fill);
    if (whiteContrast >= controlTextContrast)
        return {fill, white};
    // A fill on which white reaches legibleSymbolContrast but not 4.5 passes this by, even where
    // dark text would read, and is deepened below.
    if (whiteContrast < legibleSymbolContrast && contrastRatio(dark, fill) >= controlTextContrast)
        return {fill, dark};
    // The fill moves away from white: legibleOn darkens it against the white it must stand off.
    return {legibleOn(fill, white, controlTextContrast), white};
}

QColor visibleEdge(const QColor& edge, const QColor& fill, const ThemeContext& theme) {
    const QColor outside = composited(textSurface(theme), Qt::white);
    const QColor inside = composited(fill, outside);
    // One passing test is enough: a fill at 1.25 against its surroundings outlines the control by
    // itself, else the edge must reach 1.25 against the fill.
    if (contrastRatio(inside, outside) >= edgeContrast ||
        contrastRatio(composited(edge, inside), inside) >= edgeContrast)
        return edge;
    return theme.system(SystemColor::secondary, 0.35);
}

} // namespace tavrine
