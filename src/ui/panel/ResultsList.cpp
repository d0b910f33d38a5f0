#include "ui/panel/ResultsList.h"

#include "ui/kit/ScrollBar.h"
#include "ui/panel/HeldLayout.h"
#include "ui/theme/ThemeAnimation.h"

#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrine {

namespace {

const AppearanceAnimation scrollCurve = AppearanceAnimation::spring(0.16, 0.85);

} // namespace

ResultsList::ResultsList(QWidget* parent)
    : QScrollArea(parent)
    , content_(new QWidget)
    , layout_(new QVBoxLayout(content_))
    , scrollAnimation_(new ThemeAnimation(this))
    , rest_(new QTimer(this)) {
    setObjectName(u"resultsList"_qs);
    content_->setObjectName(u"resultsContent"_qs);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new ScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    layout_->setSpacing(5);
    layout_->setContentsMargins(10, 0, 10, 8);
    layout_->addStretch(1);
    setWidget(content_);
    // The themed card shows through the list: no background of the viewport, of the content (which
    // setWidget() turns on) or of the scroll bar's container.
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    for (QWidget* container : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        container->setAutoFillBackground(false);
    scrollAnimation_->setCurve(scrollCurve);
    rest_->setSingleShot(true);
    rest_->setInterval(0);
    connect(rest_, &QTimer::timeout, this, &ResultsList::applyRest);
    // Scrolling brings rows into view: they get their results first.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { applyPending(shown_); });
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        verticalScrollBar()->setValue(int(std::lround(value.toReal())));
    });
}

void ResultsList::setRowActions(std::function<ResultRowActions(int)> actions) {
    actions_ = std::move(actions);
}

void ResultsList::setResults(const std::vector<SearchResult>& results, const TypeBadgeDefaults& badgeDefaults,
                             AppFontPreset fontPreset) {
    const int count = int(results.size());
    while (int(rows_.size()) < count) {
        auto* row = new SearchResultRow(content_);
        layout_->insertWidget(int(rows_.size()), row);
        rows_.push_back(row);
    }
    for (size_t i = size_t(count); i < rows_.size(); ++i)
        rows_[i]->hide();
    shown_ = count;
    pending_ = Pending{results, badgeDefaults, fontPreset, 0};

    // The rows in view get their results now; the rest, out of sight, a few at a time on the next
    // turns of the event loop, so that the rows a keystroke shows are painted before the others are
    // filled in.
    const QMargins margins = layout_->contentsMargins();
    const int rowWidth = std::max(1, content_->width() - margins.left() - margins.right());
    const int bottom = verticalScrollBar()->value() + viewport()->height();
    int y = margins.top();
    const HeldLayout held(layout_);
    while (pending_ && pending_->next < count && y <= bottom) {
        const QLayout* rowLayout = applyNext()->layout();
        // A row without wrapped text has no height for a width; its size hint has its height.
        y += (rowLayout->hasHeightForWidth() ? rowLayout->totalHeightForWidth(rowWidth)
                                             : rowLayout->totalSizeHint().height()) +
             layout_->spacing();
    }
    if (!pending_ || pending_->next >= count)
        pending_.reset();
    else if (!restHeld_)
        rest_->start();
}

void ResultsList::setRestHeld(bool held) {
    restHeld_ = held;
    if (held)
        rest_->stop();
    else if (pending_ && !rest_->isActive())
        rest_->start();
}

SearchResultRow* ResultsList::applyNext() const {
    const int i = pending_->next++;
    SearchResultRow* row = rows_[size_t(i)];
    row->setResult(pending_->results[size_t(i)], pending_->badgeDefaults, pending_->fontPreset);
    row->setSelected(i == selected_);
    if (actions_)
        row->setActions(actions_(i));
    row->show();
    return row;
}

void ResultsList::applyPending(int upTo) const {
    if (pending_ && pending_->next < std::min(upTo, shown_)) {
        const HeldLayout held(layout_);
        while (pending_->next < std::min(upTo, shown_))
            applyNext();
    }
    if (pending_ && pending_->next >= shown_) {
        pending_.reset();
        rest_->stop();
    }
}

void ResultsList::applyRest() {
    // Three rows a turn: a keystroke waits for no more than that.
    if (pending_)
        applyPending(pending_->next + 3);
    if (pending_ && !restHeld_)
        rest_->start();
}

void ResultsList::setSelectedIndex(qint64 index, Scroll scroll) {
    selected_ = index;
    if (scroll != Scroll::none)
        applyPending(int(index) + 1);
    for (int i = 0; i < shown_; ++i)
        rows_[size_t(i)]->setSelected(i == index);
    if (scroll != Scroll::none && index >= 0 && index < shown_)
        scrollToRow(int(index), scroll == Scroll::animated);
}

void ResultsList::setThemePreset(AppThemePreset preset) {
    layout_->setContentsMargins(10, preset == AppThemePreset::medievalScroll ? 56 : 0, 10,
                                preset == AppThemePreset::pixelArt ? 88 : 8);
}

SearchResultRow* ResultsList::row(int index) const {
    if (index < 0 || index >= shown_)
        return nullptr;
    applyPending(index + 1);
    return rows_[size_t(index)];
}

int ResultsList::centringScrollValue(int index) const {
    const SearchResultRow* target = row(index);
    if (!target)
        return verticalScrollBar()->value();
    content_->layout()->activate();
    const int centre = target->geometry().center().y();
    return std::clamp(centre - viewport()->height() / 2, verticalScrollBar()->minimum(),
                      verticalScrollBar()->maximum());
}

void ResultsList::scrollToRow(int index, bool animated) {
    // The rows of a new answer are laid out before the list measures where they stand.
    content_->layout()->activate();
    if (QLayout* outer = layout())
        outer->activate();
    const int target = centringScrollValue(index);
    scrollAnimation_->stop();
    scrollAnimation_->setCurve(scrollCurve);
    if (!animated || scrollAnimation_->duration() == 0 || !isVisible()) {
        verticalScrollBar()->setValue(target);
        return;
    }
    scrollAnimation_->setStartValue(qreal(verticalScrollBar()->value()));
    scrollAnimation_->setEndValue(qreal(target));
    scrollAnimation_->start();
}

} // namespace tavrine
