/*
 * Draws a row of checkable segments on a shared track and turns clicks and arrow keys into page
 * requests. The picker never changes its own selection on input: it emits pageRequested and waits
 * for setSelectedPage, which stores the page and checks the matching segment. The owner must
 * therefore answer a request, or the old page stays marked. The track is painted by the picker and
 * the chosen fill by the segment above it, and both take their colours from the theme at paint
 * time.
 */
#include "ui/settings/SettingsPagePicker.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace tavrine {
namespace {

constexpr int segmentHeight = 28;
constexpr qreal symbolSpacing = 6;
// The margin round the segments, which leaves a rim of the track visible.
constexpr int trackInset = 2;

} // namespace

SettingsPageSegment::SettingsPageSegment(SettingsPage page, QWidget* parent)
    : QAbstractButton(parent)
    , page_(page) {
    setObjectName(u"settingsSegment:"_qs + rawValue(page));
    setText(title(page));
    setAccessibleName(title(page));
    // A checkable button toggles itself on a click; the picker relies on setChecked to put the
    // marks right again.
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(Fonts::system(13, FontWeight::medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SettingsPageSegment::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal width = SymbolRegistry::symbolSide(13) + symbolSpacing + metrics.horizontalAdvance(text());
    // The 24 is side room, 12 on either side of the centred symbol and title.
    return QSize(int(std::ceil(width)) + 24, segmentHeight);
}

// What the segment's ring lies on: the track, or the chosen segment's row fill and accent tint over it.
QColor SettingsPageSegment::ringFill(const ThemeContext& theme) const {
    const QColor track = composited(theme.color(theme.tokens.controlFill), textBacking(theme));
    if (!isChecked())
        return track;
    const QColor row = composited(theme.color(theme.tokens.rowFill), textBacking(theme));
    const QColor tint = theme.system(SystemColor::accent);
    // The same share as the accent fill in paintEvent, so the ring is matched to the colour really
    // drawn. Where the accent's red is 0 and the row's is 1, the mix is 0.78.
    constexpr qreal tinted = 0.22;
    return QColor::fromRgbF(float(tint.redF() * tinted + row.redF() * (1 - tinted)),
                            float(tint.greenF() * tinted + row.greenF() * (1 - tinted)),
                            float(tint.blueF() * tinted + row.blueF() * (1 - tinted)));
}

void SettingsPageSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // At a height of 28 the bounds are 27 high, so the radius is capped at 13.5 and then reduced
    // by 1. A theme radius of 2 would give 1, which the calls below raise to 3.
    const qreal radius = std::min<qreal>(theme.tokens.controlCornerRadius, bounds.height() / 2) - 1;
    if (isChecked()) {
        fillRoundedRect(painter, bounds, std::max<qreal>(radius, 3), theme.color(theme.tokens.rowFill));
        fillRoundedRect(painter, bounds, std::max<qreal>(radius, 3), theme.system(SystemColor::accent, 0.22));
        strokeRoundedRect(painter, bounds, std::max<qreal>(radius, 3),
                          theme.system(SystemColor::accent, 0.45), StrokeStyle::inner(1));
    }
    if (hasFocus())
        paintFocusRing(painter, bounds, std::max<qreal>(radius, 3), theme, ringFill(theme));
    // The track takes the theme's control fill, darker than the surface in some themes (leather).
    const QColor color =
        isChecked()
            ? legibleOn(theme.system(SystemColor::primary),
                        composited(theme.color(theme.tokens.rowFill), textBacking(theme)))
            : withOpacity(legibleOn(theme.system(SystemColor::primary),
                                    composited(theme.color(theme.tokens.controlFill), textBacking(theme))),
                          0.75);
    const QFontMetricsF metrics(font());
    const qreal side = SymbolRegistry::symbolSide(13);
    // Symbol and title are measured together and centred as one, however wide the layout makes the
    // segment.
    const qreal content = side + symbolSpacing + metrics.horizontalAdvance(text());
    qreal x = bounds.center().x() - content / 2;
    SymbolRegistry::paint(painter, QRectF(x, bounds.center().y() - side / 2, side, side), symbol(page_),
                          SymbolWeight::regular, color);
    x += side + symbolSpacing;
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QPointF(x, bounds.center().y() + (metrics.ascent() - metrics.descent()) / 2), text());
}

SettingsPagePicker::SettingsPagePicker(const QList<SettingsPage>& pages, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"settingsPagePicker"_qs);
    setAccessibleName(u"Settings"_qs);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(trackInset, trackInset, trackInset, trackInset);
    layout->setSpacing(2);
    for (SettingsPage page : pages) {
        auto* segment = new SettingsPageSegment(page);
        segments_.append(segment);
        layout->addWidget(segment);
        // clicked arrives after the button has toggled itself, so a click on the chosen segment
        // would leave it unchecked; setting the current page again restores the mark in that case
        // too.
        connect(segment, &QAbstractButton::clicked, this, [this, page] {
            // The picker shows the page it is told, so a click does not check a segment by itself.
            setSelectedPage(selected_);
            emit pageRequested(page);
        });
    }
    setSelectedPage(SettingsPage::general);
}

// Emits no pageRequested, and setChecked does not emit clicked, so an owner may call this while
// handling a request without starting a loop. A page without a segment leaves all of them
// unchecked.
void SettingsPagePicker::setSelectedPage(SettingsPage page) {
    selected_ = page;
    for (SettingsPageSegment* segment : std::as_const(segments_))
        segment->setChecked(segment->page() == page);
}

// Returns null for a page that is not offered; SettingsView::selectPage uses that as its test.
SettingsPageSegment* SettingsPagePicker::segment(SettingsPage page) const {
    for (SettingsPageSegment* segment : segments_) {
        if (segment->page() == page)
            return segment;
    }
    return nullptr;
}

void SettingsPagePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius =
        std::max<qreal>(3, std::min<qreal>(theme.tokens.controlCornerRadius, bounds.height() / 2));
    fillRoundedRect(painter, bounds, radius, theme.color(theme.tokens.controlFill));
    strokeRoundedRect(painter, bounds, radius, theme.color(theme.tokens.panelStroke), StrokeStyle::inner(1));
}

void SettingsPagePicker::keyPressEvent(QKeyEvent* event) {
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0) {
        // Other keys go to the base class, which ignores them so that they can travel on to the
        // parent.
        QWidget::keyPressEvent(event);
        return;
    }
    // Counts from the page shown, not from the segment that has the focus. Without a match the
    // count starts at the first segment.
    qsizetype index = 0;
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        if (segments_[i]->page() == selected_)
            index = i;
    }
    // The ends do not wrap: with three segments, Right on index 2 gives 3, cut back to 2, and the
    // same page is requested again.
    const qsizetype next = std::clamp<qsizetype>(index + step, 0, segments_.size() - 1);
    // The focus moves here, but the check mark waits for the owner's answer to the request.
    segments_[next]->setFocus(Qt::TabFocusReason);
    emit pageRequested(segments_[next]->page());
}

} // namespace tavrine
