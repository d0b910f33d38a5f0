/*
 * Paints a checkable button as a tinted square with a picture above a one-line title. The checked
 * state picks the fill, outline, picture and title colours, while the accent is resolved against
 * the theme at each paint, so the tile stores no finished colours. A call to setCustomImage turns
 * the tile into the custom-image kind, which no longer draws its icon.
 */
#include "ui/badges/BadgeIconTile.h"

#include "ui/badges/BadgeGlyphView.h"
#include "ui/badges/BadgeImage.h"
#include "ui/kit/CutByDesign.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrine {

BadgeIconTile::BadgeIconTile(const QString& icon, const QString& title, const AppearanceColor& accentColor,
                             QWidget* parent)
    : PickerButton(parent)
    , icon_(icon)
    , title_(title)
    , accent_(accentColor) {
    setObjectName(u"iconTile:"_qs + icon);
    setCheckable(true);
    // The title keeps to one line.
    setCutByDesign(this);
    setToolTip(title);
    setAccessibleName(title);
    setFixedSize(52, 52);
}

void BadgeIconTile::setCustomImage(const std::optional<QString>& imagePath) {
    // Set even when no path is given, because a custom tile without an image still has to draw the
    // upload symbol. Nothing sets it back.
    customTile_ = true;
    imagePath_ = imagePath;
    update();
}

void BadgeIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const bool on = isChecked();
    const QRectF bounds = rect();
    const QColor accent = theme.color(accent_);
    const QColor fill = on ? withOpacity(accent, 0.16) : theme.system(SystemColor::primary, 0.05);
    fillRoundedRect(painter, bounds, 10, fill);
    strokeRoundedRect(painter, bounds, 10,
                      on ? withOpacity(accent, 0.55) : theme.system(SystemColor::primary, 0.08),
                      StrokeStyle::inner(on ? 1.5 : 1));

    // The stack of picture (28 high) and title, 4 apart, centred in the tile.
    const QFont titleFont = toQFont(FontDesign::standard, 9, FontWeight::semibold);
    const QFontMetricsF metrics(titleFont);
    // With a title 12 high the stack is 44, so it starts at 26 - 22 = 4 from the top of the tile.
    const qreal stackHeight = 28 + 4 + metrics.height();
    const qreal top = bounds.center().y() - stackHeight / 2;
    const QRectF picture(bounds.center().x() - 14, top, 28, 28);
    // Picture and title read on the tile, which lies on a card or a sheet.
    const QColor backing = composited(fill, textBacking(theme));
    const QColor pictureColor =
        legibleOn(theme.color(on ? accent_ : AppearanceColor::system(SystemColor::secondary)), backing);
    if (customTile_) {
        // A path that is set but does not load falls through to the symbol, so the frame is not
        // left blank.
        const bool drewImage = imagePath_ && BadgeImage::paint(painter, picture, *imagePath_);
        if (!drewImage)
            SymbolRegistry::paint(painter, picture.adjusted(5, 5, -5, -5), u"photo.badge.plus",
                                  SymbolWeight::regular, pictureColor);
    } else {
        paintBadgeGlyph(painter, picture, icon_, 15, pictureColor);
    }
    painter.setFont(titleFont);
    painter.setPen(legibleOn(
        theme.color(AppearanceColor::system(on ? SystemColor::primary : SystemColor::tertiary)), backing));
    // Leaves 2 free on each side, which gives the title 48 of the 52; a longer title is elided to
    // that width.
    const QRectF titleRect(bounds.left() + 2, picture.bottom() + 4, bounds.width() - 4, metrics.height());
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(title_, Qt::ElideRight, titleRect.width()));
    // Inset by 1 with the radius cut from 10 to 9, so the ring's corners run parallel to the
    // tile's.
    paintFocusRing(painter, continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), 9),
                   on ? withOpacity(accent, 0.55) : theme.system(SystemColor::primary, 0.08));
}

} // namespace tavrine
