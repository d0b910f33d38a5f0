/*
 * A button that shows one font preset by writing its title and a sample line in that font. The
 * card does not choose itself on a click; its owner listens for the click and calls setSelected,
 * which leads to a repaint with the accent fill, outline and check mark. sizeHint and paintEvent
 * use the same two fonts, inset and line gap, so both lines fit the height asked for.
 */
#include "ui/settings/FontPresetCard.h"
#include "ui/kit/CutByDesign.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal fontCardInset = 11;
constexpr qreal fontCardRadius = 12;
constexpr qreal lineSpacing = 4;

// Both fonts come from the card's own preset and not from the one in use, so the cards can be
// compared before one is picked.
QFont titleFont(AppFontPreset preset) {
    return Fonts::preset(preset, 12, FontWeight::bold);
}
QFont sampleFont(AppFontPreset preset) {
    return Fonts::preset(preset, 15, FontWeight::semibold);
}

} // namespace

FontPresetCard::FontPresetCard(AppFontPreset preset, QWidget* parent)
    : QAbstractButton(parent)
    , preset_(preset) {
    setObjectName(u"fontCard:"_qs + rawValue(preset));
    // The title and the sample keep to one line each.
    setCutByDesign(this);
    setAccessibleName(title(preset));
    setToolTip(u"Use "_qs + title(preset));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Cards of one row are as tall as its tallest.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void FontPresetCard::setSelected(bool selected) {
    // An owner may set all its cards on every change; those whose mark stays the same are not
    // repainted.
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

QSize FontPresetCard::sizeHint() const {
    // Lines of 15 and 19, the gap of 4 and two insets of 11 make 60. Measuring per preset lets a
    // taller face ask for a taller card.
    const qreal height = QFontMetricsF(titleFont(preset_)).height() + lineSpacing +
                         QFontMetricsF(sampleFont(preset_)).height() + 2 * fontCardInset;
    return QSize(150, int(std::ceil(height)));
}

QSize FontPresetCard::minimumSizeHint() const {
    // A card may be narrowed to 100 but not made lower: its texts are shortened sideways, while
    // both lines keep their full height.
    return QSize(100, sizeHint().height());
}

void FontPresetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    // The fill, outline and focus ring share these bounds and the same radius, so their edges
    // follow one another.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor accent = theme.system(SystemColor::accent);
    // Both fills are nearly clear, so the surface behind shows through. That is why the fill is
    // laid over the backing further down, before the text colours are chosen.
    const QColor fill = selected_ ? withOpacity(accent, 0.13) : theme.system(SystemColor::primary, 0.05);
    fillRoundedRect(painter, bounds, fontCardRadius, fill);
    strokeRoundedRect(painter, bounds, fontCardRadius,
                      selected_ ? withOpacity(accent, 0.45) : theme.system(SystemColor::primary, 0.08),
                      StrokeStyle::inner(1));
    if (hasFocus())
        paintFocusRing(painter, bounds, fontCardRadius, theme, fill);

    // Its texts read against its own fill.
    const QColor surface = composited(fill, textBacking(theme));
    const QRectF content =
        QRectF(rect()).adjusted(fontCardInset, fontCardInset, -fontCardInset, -fontCardInset);
    const QFontMetricsF titleMetrics(titleFont(preset_));
    const qreal mark = SymbolRegistry::symbolSide(10);
    painter.setFont(titleFont(preset_));
    painter.setPen(legibleOn(theme.system(SystemColor::primary), surface));
    // A selected card's title gives up the width of the mark and a gap of 6. With a content width
    // of 128 and a mark of 12, 110 is left, so a long title ends in an ellipsis before the mark.
    const qreal titleWidth = content.width() - (selected_ ? mark + 6 : 0);
    painter.drawText(QRectF(content.left(), content.top(), titleWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title(preset_), Qt::ElideRight, titleWidth));
    // The mark stands at the right edge of the content, centred on the title's line and not on the
    // card. It is fitted to symbolContrast, not to the default used for the texts.
    if (selected_)
        SymbolRegistry::paint(
            painter,
            QRectF(content.right() - mark, content.top() + (titleMetrics.height() - mark) / 2, mark, mark),
            u"checkmark.circle.fill", SymbolWeight::regular, legibleOn(accent, surface, symbolContrast));
    const QFontMetricsF sampleMetrics(sampleFont(preset_));
    painter.setFont(sampleFont(preset_));
    painter.setPen(legibleOn(theme.color(AppearanceColor::system(SystemColor::secondary)),
                             composited(fill, textBacking(theme))));
    // The sample has the full content width even on a selected card, because the mark takes room
    // only on the title's line.
    painter.drawText(QRectF(content.left(), content.top() + titleMetrics.height() + lineSpacing,
                            content.width(), sampleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     sampleMetrics.elidedText(u"tavrine search"_qs, Qt::ElideRight, content.width()));
}

} // namespace tavrine
