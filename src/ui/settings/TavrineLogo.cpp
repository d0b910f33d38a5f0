/*
 * Paints the logo tile in the colours of the theme found at the widget. The preset picks a logo
 * colour and a translucent tile fill; the image, loaded once and kept, is scaled to device pixels
 * and recoloured on each paint, with a symbol in its place when loading failed. Measures are
 * fractions of the tile's size, so the logo keeps its proportions at any size.
 */
#include "ui/settings/TavrineLogo.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/ResourceLocator.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

namespace tavrine {

TavrineLogoColors tavrineLogoColors(AppThemePreset preset) {
    switch (preset) {
    case AppThemePreset::medievalScroll:
        return {srgb(0.36, 0.19, 0.06), srgb(1, 1, 1, 0.10)};
    case AppThemePreset::pixelArt:
        return {srgb(0.04, 0.22, 0.48), srgb(1.0, 0.72, 0.2, 0.18)};
    case AppThemePreset::sakuraArchive:
        return {srgb(0.42, 0.12, 0.22), srgb(0.92, 0.44, 0.58, 0.14)};
    case AppThemePreset::nativeGlass:
    case AppThemePreset::terminalAscii:
    case AppThemePreset::blueprintLab:
        break;
    }
    return {srgb(1, 1, 1), srgb(1, 1, 1, 0.10)};
}

TavrineLogo::TavrineLogo(int size, QWidget* parent)
    : QWidget(parent)
    , size_(size) {
    setObjectName(u"tavrineLogo"_qs);
    setFixedSize(size, size);
}

std::optional<QImage> TavrineLogo::logoImage() {
    if (ResourceLocator::root().isEmpty())
        return std::nullopt;
    // The order is the preference. A file that is missing or cannot be decoded gives a null image,
    // and the next name is tried.
    for (const QString& name : {u"icons/TavrineMenuBarIcon.png"_qs, u"icons/TavrineIcon.png"_qs}) {
        QImage image(ResourceLocator::path(name));
        if (!image.isNull())
            return image;
    }
    return std::nullopt;
}

bool TavrineLogo::showsImage() const {
    // The outer optional says whether loading was tried, the inner one whether it succeeded. A
    // failure is therefore remembered too and does not reach for the files again at each paint.
    if (!image_)
        image_ = logoImage();
    return image_->has_value();
}

void TavrineLogo::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const TavrineLogoColors colors = tavrineLogoColors(ThemeScope::context(this).preset());
    const QRectF tile(0, 0, size_, size_);
    fillRoundedRect(painter, tile, size_ * 0.25, colors.tileFill);
    if (showsImage()) {
        // A template: the image's coverage filled with the logo colour.
        const qreal padding = size_ * 0.17;
        const QRectF frame = tile.adjusted(padding, padding, -padding, -padding);
        const qreal ratio = devicePixelRatioF();
        // Scaled in device pixels to stay sharp: a tile of 40 has a frame of 26.4, which at ratio
        // 2 becomes 53 pixels.
        QImage source =
            (**image_).scaled((frame.size() * ratio).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QImage tinted(source.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, and leftover alpha would show up as logo colour.
        tinted.fill(Qt::transparent);
        {
            QPainter tint(&tinted);
            tint.drawImage(0, 0, source);
            // SourceIn keeps the alpha already drawn and replaces its colour, so the image's own
            // colours drop out.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), colors.logo);
        }
        tinted.setDevicePixelRatio(ratio);
        // Back to logical units. An image that is not square is shorter on one side, so it is
        // centred in the frame.
        const QSizeF shown = QSizeF(tinted.size()) / ratio;
        painter.drawImage(QRectF(frame.center() - QPointF(shown.width() / 2, shown.height() / 2), shown),
                          tinted);
        return;
    }
    SymbolRegistry::paintAtFontSize(painter, tile, u"terminal.fill", size_ * 0.5, SymbolWeight::bold,
                                    colors.logo);
}

} // namespace tavrine
