/*
 * Paints a combo box in the theme's colours and gives its menu the same theme each time it opens.
 * The size hint and the paint event lay the label and chevron out from the same constants, so a
 * change to one has to be matched in the other. Closing a menu raises a flag shared by the pickers
 * until the event loop turns, so a key handler can tell that the key press was already used.
 */
#include "ui/kit/MenuPicker.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/ReadableColorScheme.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedControlButtonBackground.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace tavrine {
namespace {

constexpr int pickerHeight = 24;
constexpr int padding = 10;
constexpr qreal chevronSide = 11;
constexpr int chevronSpacing = 6;

} // namespace

MenuPicker::MenuPicker(QWidget* parent)
    : QComboBox(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(pickerHeight);
}

QSize MenuPicker::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    // Measures each item, not just the chosen one, so the width stays put as the choice changes. A
    // widest item of 80 gives 10 + 80 + 6 + 11 + 10 = 117.
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    return QSize(padding + widest + chevronSpacing + int(std::ceil(chevronSide)) + padding, pickerHeight);
}

QSize MenuPicker::minimumSizeHint() const {
    // Leaves 40 for the label, 77 in all; a longer text is elided when painted.
    return QSize(padding + 40 + chevronSpacing + int(std::ceil(chevronSide)) + padding, pickerHeight);
}

void MenuPicker::showPopup() {
    // The menu is a window of its own: it takes the picker's theme, its surface and text colours.
    const ThemeContext theme = ThemeScope::context(this);
    QPalette palette = readablePalette(theme.environment);
    const QColor surface = composited(Qt::transparent, textBacking(theme));
    const QColor text =
        legibleOn(theme.system(SystemColor::primary), composited(surface, textBacking(theme)));
    // The inactive group is set too, so the colours hold when the menu's window is not the active
    // one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, surface);
        palette.setColor(group, QPalette::Base, surface);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Highlight, focusRingColor(theme));
        // Chosen against the highlight, not the menu's surface, since that is what lies under the
        // selected row's text.
        palette.setColor(group, QPalette::HighlightedText,
                         legibleOn(theme.system(SystemColor::primary),
                                   composited(focusRingColor(theme), textBacking(theme))));
    }
    view()->setPalette(palette);
    view()->setFont(font());
    // The popup's frame is a window apart from the view and needs the palette as well. The check
    // keeps the picker's own window from being recoloured.
    if (QWidget* menu = view()->window(); menu != window())
        menu->setPalette(palette);
    // Comes last, so the menu first appears in its new colours.
    QComboBox::showPopup();
}

namespace {

// One flag for the pickers together, since the static query has no picker to ask.
bool closedThisTurn = false;

} // namespace

void MenuPicker::hidePopup() {
    // Raised before the base call, so whatever runs while the menu closes already sees it. The
    // timer is not tied to this picker, so the flag is lowered even if the picker is deleted
    // first.
    closedThisTurn = true;
    // Forgotten once the event loop turns: the key that closed the menu has been handled by then.
    QTimer::singleShot(0, [] { closedThisTurn = false; });
    QComboBox::hidePopup();
}

bool MenuPicker::menuClosedByThisKey() {
    return closedThisTurn;
}

void MenuPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(theme.tokens.controlCornerRadius, bounds.height() / 2);
    paintControlButtonBackground(painter, bounds, theme);
    const QColor fill = theme.color(theme.tokens.controlFill);
    // Drawn after the background, which would otherwise cover it.
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), radius, theme, fill);
    QColor foreground = legibleOn(theme.system(SystemColor::primary), composited(fill, textBacking(theme)));
    // Dimmed after the contrast adjustment, which could otherwise undo the dimming.
    if (!isEnabled())
        foreground = withOpacity(foreground, 0.42);
    const QRectF chevron(width() - padding - chevronSide, (height() - chevronSide) / 2, chevronSide,
                         chevronSide);
    SymbolRegistry::paint(painter, chevron, u"chevron.down"_qs, SymbolWeight::bold, foreground);
    // The label takes what is left of the chevron: at a width of 117 the chevron starts at 96 and
    // the label gets 96 - 6 - 10 = 80, the widest item in the hint's sum.
    const QRectF label(padding, 0, chevron.left() - chevronSpacing - padding, height());
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, label.width()));
}

} // namespace tavrine
