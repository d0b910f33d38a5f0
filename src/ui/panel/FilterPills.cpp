/*
 * Draws filters as tinted capsules: a finished one with its value and a remove button, and a draft
 * one whose value is typed into a line edit. Both take their colour from filterColor() of the
 * value, so a draft's colour is worked out again whenever its text changes. The tint is painted by
 * paintPill(), and pillTextColor() adjusts the text's colour against that same tint over the
 * search field. Both size themselves from pillFont(), not from the widget's own font, and are
 * fixed to their hints.
 */
#include "ui/panel/FilterPills.h"

#include "core/appearance/FilterColor.h"
#include "model/panel/FilterPillRules.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolButton.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedSearchInputBackground.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace tavrine {

namespace {

// Around a pill's row: 9 left and right, 5 above and below; its children 5 apart (the draft's 2).
const QMargins pillPadding(9, 5, 9, 5);
constexpr int pillSpacing = 5;
constexpr int draftSpacing = 2;
// A line edit keeps a small margin before its text; the draft's text stands that much closer.
constexpr int lineEditTextMargin = 2;
// Used both for the fill and for the backing that text is made legible on, so a change here
// carries over to the text's contrast.
constexpr qreal pillFillOpacity = 0.2;
const QSize removeFrame(12, 14);

QFont pillFont() {
    return Fonts::system(14, FontWeight::bold, FontDesign::rounded);
}
// Heavier than the draft's text. markWidth() measures this font, so the mark must be painted in it
// too.
QFont draftMarkFont() {
    return Fonts::system(14, FontWeight::black, FontDesign::rounded);
}

// The "@" as drawn: to its ink, not its advance, which in the rounded face leaves a gap.
qreal markWidth() {
    // The right edge of the ink, counted from where the glyph is drawn, so it includes any space
    // before the ink.
    return QFontMetricsF(draftMarkFont()).tightBoundingRect(u"@"_qs).right();
}

void paintPill(QPainter& painter, const QRectF& rect, const QColor& color) {
    painter.setRenderHint(QPainter::Antialiasing);
    fillCapsule(painter, rect, withOpacity(color, pillFillOpacity));
}

// What a pill's text lies on: its tint, in the search field over `panel`.
QColor pillBacking(const QColor& color, const ThemeContext& theme, const QColor& panel) {
    return composited(withOpacity(color, pillFillOpacity), searchInputBacking(theme, panel));
}

QColor pillBacking(const QColor& color, const ThemeContext& theme) {
    return pillBacking(color, theme, textBacking(theme, Backing::panel));
}

// The filter's colour as text on its pill. A filled field lets a little of the panel through, whose
// lightest parts matter to light text on a dark field.
QColor pillTextColor(const QColor& color, const ThemeContext& theme) {
    // Made legible over the panel's own colour first; except for the native glass preset, the
    // result is then adjusted again as if the panel behind were white.
    const QColor text = legibleOn(color, pillBacking(color, theme));
    if (theme.preset() == AppThemePreset::nativeGlass)
        return text;
    return legibleOn(text, pillBacking(color, theme, Qt::white));
}

} // namespace

// SearchFilterPill

SearchFilterPill::SearchFilterPill(const QString& value, std::function<void()> clear, QWidget* parent)
    : QWidget(parent)
    , value_(value)
    , clear_(std::move(clear))
    , remove_(new SymbolButton(u"xmark"_qs, 9, FontWeight::black, removeFrame, this)) {
    setObjectName(u"filterPill:"_qs + value);
    setAccessibleName(u"@"_qs + value);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    remove_->setObjectName(u"removeFilter:"_qs + value);
    remove_->setToolTip(tr("Remove filter"));
    remove_->setColor(filterColor(value));
    connect(remove_, &QAbstractButton::clicked, this, [this] {
        // An empty std::function would throw when called.
        if (clear_)
            clear_();
    });
    // The button is placed once, from the hint, which the fixed size policy holds the pill to. A
    // hint of 76 by 27 puts it at x = 76 - 9 - 12 = 55 and y = (27 - 14) / 2 = 6.
    const QSize hint = sizeHint();
    remove_->move(hint.width() - pillPadding.right() - removeFrame.width(),
                  (hint.height() - removeFrame.height()) / 2);
}

QSize SearchFilterPill::sizeHint() const {
    const QFontMetricsF metrics(pillFont());
    const qreal text = metrics.horizontalAdvance(u"@"_qs + value_);
    // Text 40.4 wide gives 9 + 40.4 + 5 + 12 + 9 = 75.4, rounded up to 76.
    const qreal width = pillPadding.left() + text + pillSpacing + removeFrame.width() + pillPadding.right();
    const qreal height =
        std::max<qreal>(metrics.height(), removeFrame.height()) + pillPadding.top() + pillPadding.bottom();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void SearchFilterPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.color(filterColor(value_));
    paintPill(painter, rect(), color);
    painter.setFont(pillFont());
    painter.setPen(pillTextColor(color, theme));
    painter.drawText(QRectF(pillPadding.left(), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     u"@"_qs + value_);
}

void SearchFilterPill::changeEvent(QEvent* event) {
    // Colours are looked up on each paint, so a repaint is enough here.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// FilterDraftPill

FilterDraftPill::FilterDraftPill(QWidget* parent)
    : QWidget(parent)
    , field_(new QLineEdit(this)) {
    setObjectName(u"filterDraftPill"_qs);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    field_->setObjectName(u"draftField"_qs);
    field_->setFrame(false);
    field_->setFont(pillFont());
    field_->setPlaceholderText(tr("tag"));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setTextMargins(0, 0, 0, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(pillPadding);
    layout->setSpacing(0);
    // The "@" is painted, not laid out, so the layout leaves room for it. Ink ending at 12.3 gives
    // 13 + 2 - 2 = 13, and the line edit's own margin brings its text to 15.
    layout->addSpacing(int(std::ceil(markWidth())) + draftSpacing - lineEditTextMargin);
    layout->addWidget(field_);
    // Gives the empty field its width and colours from the start.
    setDraft({});
}

void FilterDraftPill::setDraft(const QString& draft) {
    // Stored first, because sizeHint() and applyColor() below read it.
    draft_ = draft;
    // QLineEdit::setText() moves the cursor to the end and clears the undo history, so text that
    // the field already holds is left alone. Otherwise the cursor is put back, at most at the new
    // end: position 5 in a draft of 2 characters becomes 2.
    if (field_->text() != draft) {
        const int cursor = field_->cursorPosition();
        field_->setText(draft);
        field_->setCursorPosition(std::min<int>(cursor, int(draft.size())));
    }
    field_->setFixedWidth(filterDraftFieldWidth(draft));
    applyColor();
    updateGeometry();
}

QSize FilterDraftPill::sizeHint() const {
    const qreal mark = markWidth();
    const qreal height = QFontMetricsF(pillFont()).height() + pillPadding.top() + pillPadding.bottom();
    const int width = int(std::ceil(mark)) + draftSpacing + filterDraftFieldWidth(draft_) +
                      pillPadding.left() + pillPadding.right();
    return QSize(width, int(std::ceil(height)));
}

// The line edit takes its colours from its palette, so they have to be set again when the draft or
// the theme changes, unlike the mark, which is coloured while painting.
void FilterDraftPill::applyColor() {
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.color(filterColor(draft_));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, pillTextColor(color, theme));
    // Lets the painted capsule show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText,
                     legibleOn(withOpacity(color, 0.55), pillBacking(color, theme)));
    field_->setPalette(palette);
    update();
}

void FilterDraftPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    const QColor color = theme.color(filterColor(draft_));
    paintPill(painter, rect(), color);
    painter.setFont(draftMarkFont());
    painter.setPen(pillTextColor(color, theme));
    painter.drawText(QRectF(pillPadding.left(), 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     u"@"_qs);
}

void FilterDraftPill::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColor();
    QWidget::changeEvent(event);
}

} // namespace tavrine
