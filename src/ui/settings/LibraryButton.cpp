/*
 * Draws the library card by hand and derives its wording from one optional path. setLibrary stores
 * the path and asks for a repaint; symbol, titleText, detailText and actionText each choose
 * between the two states when they are called, so no text is cached. textArea reserves the room
 * that the circle, the action text and the chevron take, and both paintEvent and displayedDetail
 * cut their text to it. The geometry constants are therefore shared between measuring and painting
 * and have to change in both together.
 */
#include "ui/settings/LibraryButton.h"
#include "ui/kit/CutByDesign.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr qreal buttonPadding = 12;
constexpr qreal gap = 14;
constexpr qreal circle = 42;
constexpr qreal buttonRadius = 12;

QFont libraryTitleFont() {
    return Fonts::system(11, FontWeight::semibold);
}
QFont actionFont() {
    return Fonts::system(11, FontWeight::semibold);
}
} // namespace

LibraryButton::LibraryButton(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(u"libraryButton"_qs);
    // One line each; the folder's path is cut in its middle.
    setCutByDesign(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Fonts::caption());
    setAccessibleName(titleText());
}

void LibraryButton::setLibrary(const std::optional<QString>& path) {
    // The same path again costs no repaint and no accessibility change.
    if (path == path_)
        return;
    path_ = path;
    // The title comes from path_, so the accessible name is set again after the path is stored.
    setAccessibleName(titleText());
    update();
}

QString LibraryButton::symbol() const {
    return path_ ? u"folder.fill"_qs : u"folder.badge.plus"_qs;
}

QString LibraryButton::titleText() const {
    if (!path_)
        return u"Choose a library"_qs;
    // "/home/me/Notes" gives "Notes". A root such as "/" or a path ending in a slash has no file
    // name, so the whole path stands in and the title is not blank.
    const QString name = QFileInfo(*path_).fileName();
    return name.isEmpty() ? QDir::toNativeSeparators(*path_) : name;
}

QString LibraryButton::detailText() const {
    return path_ ? *path_ : u"Select the folder that contains your Markdown entries."_qs;
}

QString LibraryButton::actionText() const {
    return path_ ? u"Change\u2026"_qs : u"Choose\u2026"_qs;
}

QRectF LibraryButton::textArea() const {
    // Mirrors the right side of paintEvent, read from the text outwards: a gap, the action text, a
    // gap, the chevron. If a part is added or resized there, this sum has to follow, or the title
    // and path run under it.
    const qreal right = QFontMetricsF(actionFont()).horizontalAdvance(actionText()) + gap +
                        SymbolRegistry::symbolSide(10) + gap;
    const qreal left = buttonPadding + circle + gap;
    // The left edge is 12 + 42 + 14 = 68. On a very narrow button the remainder would go negative,
    // so the width stops at zero.
    return QRectF(left, buttonPadding, std::max<qreal>(0, width() - left - buttonPadding - right), circle);
}

QString LibraryButton::displayedDetail() const {
    return QFontMetricsF(font()).elidedText(detailText(), Qt::ElideMiddle, textArea().width());
}

QSize LibraryButton::sizeHint() const {
    // The height is the circle with its padding above and below: 42 + 2 * 12 = 66.
    return QSize(480, int(circle + 2 * buttonPadding));
}

QSize LibraryButton::minimumSizeHint() const {
    return QSize(260, int(circle + 2 * buttonPadding));
}

void LibraryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    // The half-pixel inset puts the outline on pixel centres, so a thin line stays sharp.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor fill = theme.system(SystemColor::primary, hovered_ || isDown() ? 0.075 : 0.045);
    fillRoundedRect(painter, bounds, buttonRadius, fill);
    strokeRoundedRect(painter, bounds, buttonRadius, theme.system(SystemColor::primary, 0.1),
                      StrokeStyle::inner(1));
    // The ring is painted before the circle and the texts, so they stay on top of it.
    if (hasFocus())
        paintFocusRing(painter, bounds, buttonRadius, theme, theme.system(SystemColor::primary, 0.045));

    // Its texts read against its own fill.
    const QColor surface = composited(fill, textBacking(theme));
    const QColor accent = legibleOn(theme.color(AppearanceColor::system(SystemColor::accent)),
                                    composited(fill, textBacking(theme)));
    const QRectF disc(buttonPadding, buttonPadding, circle, circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.system(SystemColor::accent, 0.14));
    painter.drawEllipse(disc);
    SymbolRegistry::paintAtFontSize(painter, disc, symbol(), 20, SymbolWeight::bold,
                                    legibleOn(theme.system(SystemColor::accent), surface, symbolContrast));

    const QRectF area = textArea();
    const QFontMetricsF titleMetrics(libraryTitleFont());
    const QFontMetricsF detailMetrics(font());
    // Title and path are centred as one block with 3 between them. With line heights of 14 and 13
    // the block is 30; the area's centre is 12 + 21 = 33, so the title starts at 18.
    const qreal block = titleMetrics.height() + 3 + detailMetrics.height();
    const qreal top = area.center().y() - block / 2;
    painter.setFont(libraryTitleFont());
    painter.setPen(legibleOn(theme.color(AppearanceColor::system(SystemColor::primary)),
                             composited(fill, textBacking(theme))));
    painter.drawText(QRectF(area.left(), top, area.width(), titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(titleText(), Qt::ElideRight, area.width()));
    painter.setFont(font());
    painter.setPen(legibleOn(theme.color(AppearanceColor::system(SystemColor::secondary)),
                             composited(fill, textBacking(theme))));
    painter.drawText(
        QRectF(area.left(), top + titleMetrics.height() + 3, area.width(), detailMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter, displayedDetail());

    const qreal chevron = SymbolRegistry::symbolSide(10);
    const qreal chevronLeft = width() - buttonPadding - chevron;
    SymbolRegistry::paint(painter, QRectF(chevronLeft, bounds.center().y() - chevron / 2, chevron, chevron),
                          u"chevron.right", SymbolWeight::bold,
                          legibleOn(theme.system(SystemColor::tertiary), surface, symbolContrast));
    const QFontMetricsF actionMetrics(actionFont());
    const qreal actionWidth = actionMetrics.horizontalAdvance(actionText());
    painter.setFont(actionFont());
    painter.setPen(accent);
    // drawText with a point takes the baseline. An ascent of 10 and a descent of 2 put it 4 below
    // the centre, so the line reaches 6 above and 6 below.
    painter.drawText(QPointF(chevronLeft - gap - actionWidth,
                             bounds.center().y() + (actionMetrics.ascent() - actionMetrics.descent()) / 2),
                     actionText());
}

void LibraryButton::enterEvent(QEnterEvent* event) {
    // The flag only picks the stronger fill in paintEvent, so each change needs a repaint.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LibraryButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tavrine
