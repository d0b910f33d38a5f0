/*
 * Paints a selectable card that previews one interface theme: its background, title and subtitle,
 * and a miniature panel with two badges, a result row and a command line. The colours come from
 * cardTheme, which joins the preset's own tokens with the window's environment, while the focus
 * ring alone uses the window's theme. Since most fills are translucent, text colours are chosen
 * against the composited result of what lies beneath them. Painting runs from back to front, and
 * each clip is undone before the next part is drawn.
 */
#include "ui/settings/ThemePresetCard.h"
#include "ui/kit/CutByDesign.h"

#include "core/appearance/CommandLineStyle.h"
#include "ui/badges/BadgeGlyphView.h"
#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/ReadableColorScheme.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemedCommandCapsule.h"
#include "ui/theme/ThemedSearchRowBackground.h"

#include <QPainter>

#include <algorithm>

namespace tavrine {
namespace {

constexpr qreal themeCardRadius = 12;
// Measured from the widget's edge, not the picture's: 3 of the 12 are the ring lane, which leaves
// 9 inside the picture.
constexpr qreal themeCardInset = 12;
constexpr qreal headerHeight = 34;
// Round the card's picture, where its focus ring goes: a ring on the card's own artwork (the scroll's
// burnt edge, the pixels) would not be seen.
constexpr qreal ringLane = 3;

// A badge pill of the preview: glyph and word in a shade of the colour that reads on a capsule of it.
qreal paintPreviewPill(QPainter& painter, QPointF origin, const QString& text, const QString& icon,
                       SystemColor system, const QColor& surface, const ThemeContext& theme) {
    const QColor capsule = theme.system(system, 0.14);
    // The capsule is translucent, so it is laid over the card's surface and that over the theme's
    // backing to get the colour the text is really seen against.
    const QColor color = legibleOn(theme.color(AppearanceColor::system(system)),
                                   composited(composited(capsule, surface), textBacking(theme)));
    const QFont font = Fonts::system(9, FontWeight::bold, FontDesign::rounded);
    const QFontMetricsF metrics(font);
    const QSizeF glyph = badgeGlyphSize(icon, 9);
    const qreal spacing = 4;
    // The taller of glyph and word decides, with 3 px above and below.
    const qreal height = std::max(glyph.height(), metrics.height()) + 6;
    const qreal width = 7 + glyph.width() + spacing + metrics.horizontalAdvance(text) + 7;
    const QRectF pill(origin, QSizeF(width, height));
    fillCapsule(painter, pill, capsule);
    paintBadgeGlyph(painter, QRectF(pill.left() + 7, pill.top(), glyph.width(), height), icon, 9, color);
    painter.setPen(color);
    painter.setFont(font);
    // The rectangle is as wide as the whole pill and so runs past its right end; with left
    // alignment this only gives the word slack against being cut by rounding.
    painter.drawText(QRectF(pill.left() + 7 + glyph.width() + spacing, pill.top(), width, height),
                     Qt::AlignLeft | Qt::AlignVCenter, text);
    // The caller needs the width to place the next pill.
    return width;
}

} // namespace

ThemePresetCard::ThemePresetCard(AppThemePreset preset, QWidget* parent)
    : QAbstractButton(parent)
    , preset_(preset) {
    setObjectName(u"themeCard:"_qs + rawValue(preset));
    // The title and the subtitle keep to one line each.
    setCutByDesign(this);
    setAccessibleName(title(preset));
    setToolTip(u"Use the "_qs + title(preset) + u" interface theme"_qs);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(cardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Selection changes the fill, the border and the check mark but no measure, so a repaint is enough
// and no new layout is asked for.
void ThemePresetCard::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

// Built afresh for each paint, so the card follows the window's environment while keeping its own
// preset's tokens. The scheme is adjusted after the environment is copied, since the copy would
// overwrite it.
ThemeContext ThemePresetCard::cardTheme() const {
    ThemeContext theme;
    theme.tokens = AppThemeResolver::tokens(preset_);
    theme.environment = ThemeScope::context(this).environment;
    theme.environment.scheme = readableColorScheme(preset_, theme.environment.scheme);
    // Its texts lie on its theme's panel background, not on a row.
    theme.backing = Backing::panel;
    return theme;
}

qreal ThemePresetCard::borderWidth() const {
    return preset_ == AppThemePreset::pixelArt ? 1.5 : 1;
}

void ThemePresetCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeContext theme = cardTheme();
    // Leaves the 3 px lane free on each side; the background, fill and border stay within it.
    const QRectF picture = QRectF(rect()).adjusted(ringLane, ringLane, -ringLane, -ringLane);
    const QRectF bounds = picture.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(bounds, themeCardRadius);
    const QColor accent = theme.color(theme.tokens.accent);

    painter.save();
    painter.setClipPath(shape);
    background_.paint(painter, picture, theme, 0, false);
    const QColor cardFill = selected_ ? withOpacity(accent, 0.14) : theme.system(SystemColor::primary, 0.05);
    painter.fillPath(shape, cardFill);
    // Ends the clip to the card's shape. The focus ring lies outside that shape and would be cut
    // away by it.
    painter.restore();
    strokeRoundedRect(painter, bounds, themeCardRadius,
                      selected_ ? withOpacity(accent, 0.52) : theme.color(theme.tokens.panelStroke),
                      StrokeStyle::inner(borderWidth()));
    // In the window's theme: the ring lies on the window round the card.
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), themeCardRadius + ringLane, ThemeScope::context(this));

    // The surface text sits on is the card's own background with the card's fill.
    const QColor surface = composited(cardFill, textBacking(theme));
    const QRectF content =
        QRectF(rect()).adjusted(themeCardInset, themeCardInset, -themeCardInset, -themeCardInset);
    const qreal mark = 16;
    const QFont titleFont = Fonts::preset(recommendedFont(preset_), 13, FontWeight::bold);
    const QFont subtitleFont = Fonts::caption2();
    // Room for the mark, 16 wide with a gap of 6, is kept on unselected cards too, so the title is
    // not elided differently when the selection changes.
    const qreal textWidth = content.width() - mark - 6;
    painter.setFont(titleFont);
    painter.setPen(legibleOn(theme.system(SystemColor::primary), surface));
    const QFontMetricsF titleMetrics(titleFont);
    painter.drawText(QRectF(content.left(), content.top(), textWidth, titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop,
                     titleMetrics.elidedText(title(preset_), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(legibleOn(theme.color(AppearanceColor::system(SystemColor::secondary)),
                             composited(surface, textBacking(theme))));
    const QFontMetricsF subtitleMetrics(subtitleFont);
    painter.drawText(
        QRectF(content.left(), content.top() + titleMetrics.height(), textWidth, subtitleMetrics.height()),
        Qt::AlignLeft | Qt::AlignTop,
        subtitleMetrics.elidedText(subtitle(preset_), Qt::ElideRight, textWidth));
    // The mark is held to the contrast for symbols rather than the default one used for the title.
    if (selected_)
        SymbolRegistry::paint(painter, QRectF(content.right() - mark, content.top(), mark, mark),
                              u"checkmark.circle.fill", SymbolWeight::regular,
                              legibleOn(accent, surface, symbolContrast));

    // The miniature panel, 76 high, under the 34-high header.
    const qreal top = content.top() + headerHeight + 6;
    // Themes that recommend minimal badges show a plain character in the pill instead of a named
    // symbol.
    const bool minimal = recommendedBadgePreset(preset_) == TypeBadgePreset::minimal;
    const qreal first =
        paintPreviewPill(painter, QPointF(content.left(), top), u"Command"_qs,
                         minimal ? u">"_qs : u"terminal"_qs, SystemColor::green, surface, theme);
    // Starts 6 px after the first pill, whose width depends on its font and glyph.
    paintPreviewPill(painter, QPointF(content.left() + first + 6, top), u"Bug"_qs,
                     minimal ? u"#"_qs : u"number"_qs, SystemColor::orange, surface, theme);

    // The miniature's corners are tighter than the theme's real rows, but never under 3: a token
    // of 10 gives 8 here and 6 for the command capsule, a token of 4 gives 3 for both.
    const qreal rowRadius = std::max(theme.tokens.rowCornerRadius - 2, 3.0);
    // Heights from top: the pills have 24, the row 26, then a gap of 2 and the capsule's 24, which
    // makes the 76. A change to one moves what follows or breaks that sum.
    const QRectF row(content.left(), top + 24, content.width(), 26);
    // The clip gives the row background its rounded corners; restoring before the text keeps the
    // clip off the label and the capsule below.
    painter.save();
    painter.setClipPath(continuousRoundedRect(row, rowRadius));
    paintSearchRowBackground(painter, row, theme);
    painter.restore();
    painter.setFont(Fonts::preset(recommendedFont(preset_), 10, FontWeight::semibold));
    painter.setPen(
        // On the preview's row, whose sheen darkens its foot as far as a box on the card.
        legibleOn(legibleOn(theme.color(AppearanceColor::system(SystemColor::secondary)),
                            textBacking(theme, Backing::row)),
                  textBacking(theme, Backing::sheet)));
    painter.drawText(row.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, u"search result"_qs);

    const qreal capsuleRadius = std::max(theme.tokens.rowCornerRadius - 4, 3.0);
    // Placed from the row's bottom, so it follows when the row's height changes.
    const QRectF command(content.left(), row.bottom() + 2, content.width(), 24);
    painter.save();
    painter.setClipPath(continuousRoundedRect(command, capsuleRadius));
    paintCommandCapsule(painter, command, theme, true);
    painter.restore();
    painter.setFont(Fonts::system(10, FontWeight::bold, FontDesign::monospaced));
    // The prompt's colour of the theme's command lines, on the capsule's own fill.
    painter.setPen(legibleOn(theme.color(commandPrefixColor(theme.preset(), theme.tokens.accent)),
                             composited(theme.color(theme.tokens.commandFill), surface), bodyTextContrast));
    painter.drawText(command.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, u"$ git status"_qs);
}

} // namespace tavrine
