/*
 * Works out the desktop's colour scheme and accent, and turns such an environment into a full
 * widget palette. systemColorEnvironment takes its scheme from systemColorScheme and its accent
 * from the application palette; readablePalette takes the environment as an argument, so a caller
 * can ask for a scheme other than the desktop's. Nothing is kept between calls: the lookups read
 * the current state each time, and a palette installed for the whole application would be read
 * back as the desktop's.
 */
#include "ui/theme/ReadableColorScheme.h"

#include "ui/theme/QtAppearance.h"

#include <QGuiApplication>

namespace tavrine {

ColorScheme systemColorScheme() {
    // Spaces around the value and capitals are ignored, so " Dark " counts as dark; any other
    // value, such as "auto", falls through to the palette.
    const QString forced = qEnvironmentVariable("TAVRINE_COLOR_SCHEME").trimmed().toLower();
    if (forced == u"dark")
        return ColorScheme::dark;
    if (forced == u"light")
        return ColorScheme::light;
    const QPalette palette = QGuiApplication::palette();
    // Lightness runs from 0 to 255 as the mean of the largest and smallest component: (35, 38, 41)
    // gives 38 and is dark, (239, 240, 241) gives 240 and is light.
    return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

ColorEnvironment systemColorEnvironment() {
    ColorEnvironment environment{systemColorScheme(), std::nullopt};
    // HSV saturation is the spread of the components over the largest: (100, 100, 120) gives about
    // 0.17 and leaves the accent unset, (60, 120, 220) gives about 0.73 and is taken.
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // A grey highlight is no accent colour; the scheme's blue stands in for it.
    if (highlight.isValid() && highlight.hsvSaturationF() > 0.2f) {
        const QColor rgb = highlight.toRgb();
        environment.accent = SrgbColor{rgb.redF(), rgb.greenF(), rgb.blueF(), 1};
    }
    return environment;
}

QPalette readablePalette(const ColorEnvironment& environment) {
    auto color = [&](SystemColor system, double alpha = 1) {
        return toQColor(AppearanceColor::system(system, alpha), environment);
    };
    const bool dark = environment.scheme == ColorScheme::dark;
    const QColor window = color(SystemColor::windowBackground);
    // Text is drawn opaque: the primary style's own translucency is for layered labels, and an
    // opaque colour keeps the widgets' edit fields and selections legible on any theme surface.
    const QColor text = dark ? QColor(235, 235, 240) : QColor(28, 28, 30);
    const QColor secondary = color(SystemColor::secondary);
    const QColor accent = color(SystemColor::accent);
    const QColor base = dark ? QColor(30, 30, 32) : QColor(255, 255, 255);
    const QColor button = dark ? QColor(70, 70, 74) : QColor(246, 246, 248);

    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        // The disabled group differs from the other two only in this faded text and in its
        // highlight; tool tips keep the full text colour.
        const QColor groupText = disabled ? withOpacity(text, 0.4) : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, groupText);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, dark ? QColor(38, 38, 40) : QColor(244, 244, 246));
        palette.setColor(group, QPalette::Text, groupText);
        palette.setColor(group, QPalette::PlaceholderText, secondary);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, groupText);
        palette.setColor(group, QPalette::BrightText, dark ? Qt::black : Qt::white);
        palette.setColor(group, QPalette::Highlight, disabled ? color(SystemColor::gray) : accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, dark ? QColor(60, 60, 64) : QColor(255, 255, 240));
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::Light, dark ? QColor(90, 90, 94) : Qt::white);
        palette.setColor(group, QPalette::Midlight, dark ? QColor(70, 70, 74) : QColor(226, 226, 230));
        palette.setColor(group, QPalette::Mid, dark ? QColor(55, 55, 58) : QColor(190, 190, 195));
        palette.setColor(group, QPalette::Dark, dark ? QColor(20, 20, 22) : QColor(150, 150, 155));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    return palette;
}

} // namespace tavrine
