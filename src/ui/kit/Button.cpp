/*
 * Draws text buttons in the theme's colours and keeps the hover, busy and tint state that their
 * look depends on. A change of state asks for a repaint; paintEvent then packs the state into a
 * ButtonFace and hands it to paintButtonFace, which can draw any QAbstractButton given such a
 * face. sizeHint and paintButtonFace measure the label with the same font, symbol size and
 * spacing, so these have to change together or the label no longer fits the button.
 */
#include "ui/kit/Button.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/MotionSettings.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedControlButtonBackground.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal symbolSpacing = 5;
// The indeterminate spinner: its side and one turn's duration.
constexpr qreal spinnerSide = 14;
constexpr int spinnerTurnMilliseconds = 900;
// How much of its fill a button that cannot be pressed keeps.
constexpr qreal disabledFillOpacity = 0.45;

} // namespace

Button::Button(Style style, const QString& text, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , style_(style)
    , symbol_(symbol) {
    setText(text);
    // A button with a symbol and no text would otherwise have no name for assistive tools.
    setAccessibleName(text.isEmpty() ? symbol : text);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(labelFont());
}

void Button::setTint(const AppearanceColor& tint) {
    if (tint == tint_)
        return;
    tint_ = tint;
    update();
}

// The spinner is made the first time a busy state allows motion, then kept as a child and reused.
// With motion reduced it is not started, and the busy face shows a still arc at the last angle.
// sizeHint does not look at busy_, so the button keeps its size while the spinner stands in for
// the label.
void Button::setBusy(bool busy) {
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy && !MotionSettings::reduceMotion()) {
        if (!spinner_) {
            spinner_ = new QVariantAnimation(this);
            spinner_->setStartValue(0.0);
            // 0 and 360 degrees draw the same arc, so the endless loop has no visible jump.
            spinner_->setEndValue(360.0);
            spinner_->setDuration(spinnerTurnMilliseconds);
            spinner_->setLoopCount(-1);
            connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                spinnerAngle_ = value.toReal();
                update();
            });
        }
        spinner_->start();
    } else if (spinner_) {
        spinner_->stop();
    }
    update();
}

QFont Button::labelFont() const {
    switch (style_) {
    case Style::prominent:
        return Fonts::system(13, FontWeight::semibold);
    case Style::tinted:
        return Fonts::system(11, FontWeight::medium);
    case Style::borderless:
        return Fonts::system(12, FontWeight::medium);
    case Style::standard:
    case Style::destructive:
        break;
    }
    return Fonts::system(13, FontWeight::regular);
}

// Depends on the style alone, so that paintButtonFace can size the symbol of a button that is not
// a Button.
qreal symbolFontSize(Button::Style style) {
    return style == Button::Style::tinted ? 10 : style == Button::Style::destructive ? 13 : 12;
}

int Button::controlHeight() const {
    switch (style_) {
    case Style::tinted:
        return 22;
    case Style::borderless:
    case Style::destructive:
        return 24;
    case Style::standard:
    case Style::prominent:
        break;
    }
    return 28;
}

int Button::horizontalPadding() const {
    switch (style_) {
    case Style::tinted:
        return 10;
    case Style::borderless:
        return 4;
    case Style::destructive:
        return 5;
    case Style::standard:
    case Style::prominent:
        break;
    }
    return 14;
}

// The text's width is fractional and is rounded up before the padding is added, so the label is
// not squeezed. A standard button with text 50.3 wide and no symbol gets 51 + 2 * 14 = 79 by 28.
QSize Button::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    if (!symbol_.isEmpty())
        width += SymbolRegistry::symbolSide(symbolFontSize(style_)) + (text().isEmpty() ? 0 : symbolSpacing);
    return QSize(int(std::ceil(width)) + 2 * horizontalPadding(), controlHeight());
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintButtonFace(painter, *this, {style_, symbol_, tint_, hovered_, busy_, spinnerAngle_});
}

namespace {

// The ring follows the face's own outline.
qreal ringRadius(Button::Style style, qreal capsule, qreal standard) {
    switch (style) {
    case Button::Style::prominent:
        // The same cap as the prominent fill uses in paintButtonFace; changing one alone parts the
        // ring from the face. A capsule radius of 13 gives 8 here, and the ring is then drawn with
        // 7.
        return std::min<qreal>(capsule, 8);
    case Button::Style::tinted:
        return capsule;
    case Button::Style::standard:
    case Button::Style::borderless:
    case Button::Style::destructive:
        break;
    }
    // A text button without a face of its own takes the theme's control shape too.
    return standard;
}

} // namespace

// Works in order: the style paints its background and chooses fill and foreground, the focus ring
// goes over that, and the spinner or the label comes last, on top. The painter's hints, pen and
// font are left changed, so a caller that goes on painting must set its own.
void paintButtonFace(QPainter& painter, const QAbstractButton& button, const ButtonFace& face) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ThemeContext theme = ThemeScope::context(&button);
    // One pixel is left free on each side: a button 28 high gets a face 26 high and a capsule
    // radius of 13.
    const QRectF bounds = QRectF(button.rect()).adjusted(1, 1, -1, -1);
    const qreal radius = bounds.height() / 2;
    // The standard face and its ring take the theme's control shape: square-ish in the pixel, terminal
    // and blueprint themes.
    const qreal standardRadius = controlRadius(theme, bounds.height());
    const QColor accent = theme.system(SystemColor::accent);
    const bool enabled = button.isEnabled();
    const bool hovered = face.hovered && enabled;
    using Style = Button::Style;

    QColor foreground;
    // What the focus ring is drawn over.
    QColor fill = Qt::transparent;
    // A button that cannot be pressed shows it by a faded fill and grey text; the text still reads (the
    // theme's own grey, kept readable on the fill).
    const AppearanceColor unavailable = AppearanceColor::system(SystemColor::secondary);
    switch (face.style) {
    case Style::standard:
        fill = theme.color(theme.tokens.controlFill);
        if (!enabled) {
            painter.save();
            painter.setOpacity(disabledFillOpacity);
            paintControlButtonBackground(painter, bounds, theme);
            painter.restore();
            // Paints nothing: it repeats in numbers the fading just painted, so an alpha of 0.8
            // becomes 0.36. The grey text is then fitted to that colour laid over the surface, and
            // the focus ring gets it too.
            fill = withOpacity(fill, fill.alphaF() * disabledFillOpacity);
            foreground = legibleOn(theme.color(unavailable), composited(fill, textBacking(theme)));
            break;
        }
        paintControlButtonBackground(painter, bounds, theme);
        if (hovered)
            fillRoundedRect(painter, bounds, standardRadius, theme.system(SystemColor::primary, 0.05));
        foreground = legibleOn(theme.system(SystemColor::primary), composited(fill, textBacking(theme)));
        break;
    case Style::prominent: {
        // A button disabled while it is busy keeps the accent face, so its spinner does not turn
        // on the grey of an unavailable one.
        if (!enabled && !face.busy) {
            // No accent while it cannot be pressed: on a dark card a dimmed blue under white text
            // still reads as a button to press.
            fill = theme.system(SystemColor::gray, 0.22);
            fillRoundedRect(painter, bounds, std::min<qreal>(radius, 8), fill);
            foreground = legibleOn(theme.color(unavailable), composited(fill, textBacking(theme)));
            break;
        }
        // The accent is laid over the surface first, so a translucent one goes in as the colour it
        // shows as.
        FilledFace filled = filledFace(composited(accent, textBacking(theme)));
        if (hovered && !face.busy)
            // Away from the text: a hover never costs it contrast.
            filled.fill =
                filled.text == QColor(Qt::white) ? filled.fill.darker(110) : filled.fill.lighter(108);
        fill = filled.fill;
        fillRoundedRect(painter, bounds, std::min<qreal>(radius, 8), fill);
        foreground = filled.text;
        break;
    }
    case Style::borderless:
        // There is no face here, so the text is fitted to the surface itself, and fill stays
        // transparent for the ring.
        foreground = legibleOn(theme.color(enabled ? face.tint : unavailable), textBacking(theme));
        break;
    case Style::destructive:
        foreground = legibleOn(theme.color(enabled ? AppearanceColor::system(SystemColor::red) : unavailable),
                               textBacking(theme));
        break;
    case Style::tinted: {
        // One tint gives three colours: the capsule at 0.13, or 0.2 when hovered, the border at
        // 0.45, and the text. The text is fitted a second time below because the capsule changes
        // the ground it stands on. When disabled, the alphas shrink by 0.45, so the border ends at
        // about 0.2.
        const QColor tint = legibleOn(theme.color(enabled ? face.tint : unavailable), textBacking(theme));
        const QColor capsule =
            withOpacity(tint, (hovered ? 0.2 : 0.13) * (enabled ? 1 : disabledFillOpacity));
        fillCapsule(painter, bounds, capsule);
        // The ring takes the border's place.
        fill = withOpacity(tint, 0.45 * (enabled ? 1 : disabledFillOpacity));
        strokeCapsule(painter, bounds, fill, StrokeStyle::inner(1));
        foreground = legibleOn(tint, composited(capsule, textBacking(theme)), bodyTextContrast);
        break;
    }
    }
    // Label, symbol and spinner all take their colour from foreground, so this one change dims
    // them alike.
    if (button.isDown())
        foreground = withOpacity(foreground, 0.8);

    // The path lies half the ring's width inside the face, so a stroke of that width centred on it
    // ends at the face's edge. The lower bound of 0 is for themes with square controls, where the
    // radius less 1 would be negative.
    if (button.hasFocus())
        paintFocusRing(
            painter,
            continuousRoundedRect(bounds.adjusted(focusRingWidth / 2, focusRingWidth / 2, -focusRingWidth / 2,
                                                  -focusRingWidth / 2),
                                  std::max<qreal>(0, ringRadius(face.style, radius, standardRadius) - 1)),
            theme, fill);

    if (face.busy) {
        const QRectF arc(bounds.center().x() - spinnerSide / 2, bounds.center().y() - spinnerSide / 2,
                         spinnerSide, spinnerSide);
        painter.setPen(QPen(withOpacity(foreground, 0.3), 2));
        painter.drawEllipse(arc);
        painter.setPen(QPen(foreground, 2, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts in sixteenths of a degree, counter-clockwise, so the minus turns the arc
        // clockwise. At 90 degrees it starts at -1440 and spans 1600, which is 100 degrees.
        painter.drawArc(arc, int(-face.spinnerAngle * 16), 100 * 16);
        return;
    }

    const QString& text = button.text();
    const QFontMetricsF metrics(button.font());
    const qreal side = face.symbol.isEmpty() ? 0 : SymbolRegistry::symbolSide(symbolFontSize(face.style));
    const qreal textWidth = metrics.horizontalAdvance(text);
    // Symbol, gap and text are centred as one block; the gap counts only when both are there. A
    // symbol 12 wide and text 43 wide make 60, so around a centre at 50 drawing starts at 20.
    const qreal contentWidth = side + (side > 0 && !text.isEmpty() ? symbolSpacing : 0) + textWidth;
    qreal x = bounds.center().x() - contentWidth / 2;
    if (side > 0) {
        SymbolRegistry::paint(painter, QRectF(x, bounds.center().y() - side / 2, side, side), face.symbol,
                              symbolWeight(QFont::Weight(button.font().weight())), foreground);
        x += side + symbolSpacing;
    }
    painter.setPen(foreground);
    painter.setFont(button.font());
    // drawText takes the baseline, not the top. With an ascent of 12 and a descent of 4 the
    // baseline lies 4 below the centre, and the text reaches 8 above and 8 below it.
    painter.drawText(QPointF(x, bounds.center().y() + (metrics.ascent() - metrics.descent()) / 2), text);
}

// QAbstractButton presses on Space by itself; Return and Enter are added here. They are not passed
// on, so the event stays accepted and does not travel up to the parent.
void Button::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (isEnabled())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    update();
}

void Button::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void Button::enterEvent(QEnterEvent* event) {
    // Kept for a disabled button too; paintButtonFace ignores it until the button is enabled.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void Button::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tavrine
