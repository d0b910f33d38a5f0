/*
 * Draws the type cards and places them in a grid of equal columns. A click on a card only emits
 * chosen with its type; the highlight moves when setSelection is called, which tells each card
 * whether it is the current one. The card turns that into an amount between 0 and 1, animated or
 * set at once, and its painting blends the fill and border by that amount. The height for a width
 * and the placing of the cards take their column count from the same function, so the reported
 * height fits the grid.
 */
#include "ui/creator/CreatorTypePicker.h"
#include "ui/kit/CutByDesign.h"

#include "core/appearance/AppearanceAnimation.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal cardPadding = 9;
constexpr qreal iconFrame = 26;
constexpr qreal iconPointSize = 13;
constexpr qreal itemSpacing = 8;
constexpr qreal lineSpacing = 2;
constexpr qreal cornerRadius = 12;
const AppearanceAnimation selectionSpring = AppearanceAnimation::spring(0.18, 0.85);

QFont titleFont() {
    return Fonts::system(12, FontWeight::bold, FontDesign::rounded);
}

QFont subtitleFont() {
    return Fonts::caption2();
}

// Blends each channel, alpha included: 0.2 to 0.6 at an amount of 0.5 gives 0.4. The amount is
// clamped because a spring can run past its end, and fromRgbF expects channels within 0 to 1.
QColor mix(const QColor& from, const QColor& to, qreal amount) {
    const qreal a = std::clamp<qreal>(amount, 0, 1);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * a),
                            float(from.greenF() + (to.greenF() - from.greenF()) * a),
                            float(from.blueF() + (to.blueF() - from.blueF()) * a),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * a));
}

} // namespace

CreatorTypeCard::CreatorTypeCard(const CreatorTypeOption& option, QWidget* parent)
    : PickerButton(parent)
    , option_(option)
    , animation_(new ThemeAnimation(this)) {
    setObjectName(u"typeCard:"_qs + rawValue(option.type));
    // A subtitle that does not fit is cut to one line; the card never grows for it.
    setCutByDesign(this);
    setAccessibleName(option.title);
    setToolTip(option.subtitle);
    animation_->setCurve(selectionSpring);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        amount_ = value.toReal();
        update();
    });
}

void CreatorTypeCard::setSelected(bool selected, bool animated) {
    // Only the current card is a Tab stop; the arrows reach the others.
    setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
    // The focus policy is set before this return because a new card already counts as unselected:
    // its first call with false changes nothing else, but must still take it out of the Tab order.
    if (selected == selected_)
        return;
    selected_ = selected;
    animation_->stop();
    const qreal target = selected ? 1 : 0;
    // With nothing to animate or nobody to see it, the amount jumps to its end, so the next paint
    // is already right.
    if (!animated || animation_->duration() == 0 || !isVisible()) {
        amount_ = target;
        update();
        return;
    }
    // Starts from the amount drawn now, not from 0 or 1: a card deselected when it has reached 0.6
    // runs from 0.6 back to 0 without a jump.
    animation_->setStartValue(amount_);
    animation_->setEndValue(target);
    animation_->start();
}

QSize CreatorTypeCard::sizeHint() const {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF subtitle(subtitleFont());
    const qreal textWidth =
        std::max(title.horizontalAdvance(option_.title), subtitle.horizontalAdvance(option_.subtitle));
    // The wider of the two texts decides. The fixed parts take 2 * 9 + 26 + 8 = 52, so a text of
    // 100.4 gives 152.4, rounded up to 153 so that the fraction does not cut the text.
    const qreal width = 2 * cardPadding + iconFrame + itemSpacing + textWidth;
    return QSize(int(std::ceil(width)), creatorTypeCardMinimumHeight);
}

QSize CreatorTypeCard::minimumSizeHint() const {
    return QSize(creatorTypeCardMinimumWidth, creatorTypeCardMinimumHeight);
}

void CreatorTypeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.system(option_.color);
    const QRectF bounds = rect();

    // A dark control fill (leather, navy) on a light page takes more body, or its light text would
    // fade over the page's lightest parts.
    const QColor control = theme.color(theme.tokens.controlFill);
    const bool darkOnLight = !theme.dark() && control.lightnessF() < 0.4;
    // At amount 0 this is the control fill, at 1 the type's colour at 0.16. With an opaque control
    // on the 0.58 branch, the alpha is 0.37 halfway.
    const QColor fill = mix(withOpacity(control, control.alphaF() * (darkOnLight ? 0.82 : 0.58)),
                            withOpacity(color, 0.16), amount_);
    const QColor border =
        mix(theme.color(theme.tokens.rowStroke.opacity(0.65)), withOpacity(color, 0.48), amount_);
    fillRoundedRect(painter, bounds, cornerRadius, fill);
    strokeRoundedRect(painter, bounds, cornerRadius, border, StrokeStyle::inner(1));

    // The texts sit on the card's own fill over the creator's surface: at its darkest, and on a light
    // page at its lightest too.
    const QColor surface = composited(fill, textBacking(theme));
    // On a light page the colour that passed against the dark end is checked again against the
    // fill over white, so the second check has the last word.
    auto textOn = [&](const QColor& text) {
        const QColor onSurface = legibleOn(text, surface);
        return theme.dark() ? onSurface : legibleOn(onSurface, composited(fill, Qt::white));
    };
    const qreal centreY = bounds.center().y();
    const QRectF icon(cardPadding, centreY - iconFrame / 2, iconFrame, iconFrame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(color, 0.18));
    painter.drawEllipse(icon);
    SymbolRegistry::paintAtFontSize(painter, icon, option_.icon, iconPointSize, SymbolWeight::bold,
                                    legibleOn(color, surface, symbolContrast));

    // The right edge of a QRectF is its left plus its width, 9 + 26 = 35, so the texts start at
    // 43.
    const qreal textX = icon.right() + itemSpacing;
    // A card 118 wide leaves 118 - 43 - 9 = 66 for the texts; a card narrower than 52 would give a
    // negative width, hence the floor of 0.
    const qreal textWidth = std::max<qreal>(0, bounds.width() - textX - cardPadding);
    const QFont title = titleFont();
    const QFont subtitle = subtitleFont();
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF subtitleMetrics(subtitle);
    const qreal textHeight = titleMetrics.height() + lineSpacing + subtitleMetrics.height();
    qreal y = centreY - textHeight / 2;
    painter.setFont(title);
    painter.setPen(
        textOn(legibleOn(theme.system(SystemColor::primary), composited(fill, textBacking(theme)))));
    // drawText takes the baseline, so the ascent is added to the top of the line.
    painter.drawText(QPointF(textX, y + titleMetrics.ascent()),
                     titleMetrics.elidedText(option_.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + lineSpacing;
    painter.setFont(subtitle);
    // Fading to 0.68 lowers the contrast that legibleOn has just ensured, so the faded colour goes
    // through textOn afterwards.
    painter.setPen(textOn(withOpacity(
        legibleOn(theme.system(SystemColor::primary), composited(fill, textBacking(theme))), 0.68)));
    painter.drawText(QPointF(textX, y + subtitleMetrics.ascent()),
                     subtitleMetrics.elidedText(option_.subtitle, Qt::ElideRight, textWidth));

    // The ring lies 1 point inside the card and its radius is 1 smaller, which keeps its corners
    // concentric with the border's.
    paintFocusRing(painter, continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), cornerRadius - 1));
}

CreatorTypePicker::CreatorTypePicker(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"typePicker"_qs);
    for (const CreatorTypeOption& option : creatorTypeOptions()) {
        auto* card = new CreatorTypeCard(option, this);
        // The slot is the type's enum value, so the grid follows the enum's order, whatever order
        // the options come in. The options must fill all five slots, since setSelection goes
        // through them without a null check.
        cards_[std::size_t(option.type)] = card;
        connect(card, &QAbstractButton::clicked, this, [this, type = option.type] { emit chosen(type); });
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Gives the initial type its highlight and each card its focus policy, without animation.
    setSelection(selection_, false);
}

void CreatorTypePicker::setSelection(TavrineItemType type, bool animated) {
    selection_ = type;
    for (CreatorTypeCard* card : cards_)
        card->setSelected(card->option().type == type, animated);
}

int CreatorTypePicker::columns() const {
    return creatorTypePickerColumns(width());
}

int CreatorTypePicker::heightForWidth(int width) const {
    const int columns = creatorTypePickerColumns(width);
    // Rounds up, so a partly filled row counts: five cards in three columns give (5 + 2) / 3 = 2
    // rows, with one gap between them. The column count must be at least 1.
    const int rows = (int(cards_.size()) + columns - 1) / columns;
    return rows * creatorTypeCardMinimumHeight + (rows - 1) * creatorTypeCardSpacing;
}

QSize CreatorTypePicker::sizeHint() const {
    // The width at which all five cards stand in one row at their minimum width, with four gaps
    // between them.
    const int width = 5 * creatorTypeCardMinimumWidth + 4 * creatorTypeCardSpacing;
    return QSize(width, heightForWidth(width));
}

QSize CreatorTypePicker::minimumSizeHint() const {
    return QSize(creatorTypeCardMinimumWidth, heightForWidth(creatorTypeCardMinimumWidth));
}

void CreatorTypePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutCards();
}

void CreatorTypePicker::layOutCards() {
    const int columns = creatorTypePickerColumns(width());
    const qreal cellWidth = (width() - creatorTypeCardSpacing * (columns - 1)) / qreal(columns);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const int row = int(i) / columns;
        const int column = int(i) % columns;
        // Both edges are rounded from the exact position, so rounding errors do not add up along
        // the row. For a width of 401, three columns and a spacing of 8, a cell is 128.33 wide;
        // the cards run 0 to 128, 136 to 265 and 273 to 401, ending exactly at the picker's edge.
        const int left = int(std::round(column * (cellWidth + creatorTypeCardSpacing)));
        const int right = int(std::round(column * (cellWidth + creatorTypeCardSpacing) + cellWidth));
        cards_[i]->setGeometry(left, row * (creatorTypeCardMinimumHeight + creatorTypeCardSpacing),
                               right - left, creatorTypeCardMinimumHeight);
    }
}

} // namespace tavrine
