#include "ui/panel/ResultsList.h"

#include "ui/panel/PanelScrollBar.h"
#include "ui/theme/ThemeAnimation.h"

#include <QScrollBar>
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
    , scrollAnimation_(new ThemeAnimation(this)) {
    setObjectName(u"resultsList"_qs);
    content_->setObjectName(u"resultsContent"_qs);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new PanelScrollBar(Qt::Vertical, this));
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
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        verticalScrollBar()->setValue(int(std::lround(value.toReal())));
    });
}

void ResultsList::setRowActions(std::function<ResultRowActions(int)> actions) {
    actions_ = std::move(actions);
}

void ResultsList::setResults(const std::vector<SearchResult>& results, qint64 badgeDefaultsRevision,
                             AppFontPreset fontPreset) {
    const int count = int(results.size());
    while (int(rows_.size()) < count) {
        auto* row = new SearchResultRow(content_);
        layout_->insertWidget(int(rows_.size()), row);
        rows_.push_back(row);
    }
    for (int i = 0; i < count; ++i) {
        SearchResultRow* row = rows_[size_t(i)];
        row->setResult(results[size_t(i)], badgeDefaultsRevision, fontPreset);
        row->setSelected(i == selected_);
        if (actions_)
            row->setActions(actions_(i));
        row->show();
    }
    for (size_t i = size_t(count); i < rows_.size(); ++i)
        rows_[i]->hide();
    shown_ = count;
}

void ResultsList::setSelectedIndex(qint64 index, bool scroll) {
    selected_ = index;
    for (int i = 0; i < shown_; ++i)
        rows_[size_t(i)]->setSelected(i == index);
    if (scroll && index >= 0 && index < shown_)
        scrollToRow(int(index));
}

void ResultsList::setThemePreset(AppThemePreset preset) {
    layout_->setContentsMargins(10, preset == AppThemePreset::medievalScroll ? 56 : 0, 10,
                                preset == AppThemePreset::pixelArt ? 88 : 8);
}

SearchResultRow* ResultsList::row(int index) const {
    return index >= 0 && index < shown_ ? rows_[size_t(index)] : nullptr;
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

void ResultsList::scrollToRow(int index) {
    // The rows of a new answer are laid out before the list measures where they stand.
    content_->layout()->activate();
    if (QLayout* outer = layout())
        outer->activate();
    const int target = centringScrollValue(index);
    scrollAnimation_->stop();
    scrollAnimation_->setCurve(scrollCurve);
    if (scrollAnimation_->duration() == 0 || !isVisible()) {
        verticalScrollBar()->setValue(target);
        return;
    }
    scrollAnimation_->setStartValue(qreal(verticalScrollBar()->value()));
    scrollAnimation_->setEndValue(qreal(target));
    scrollAnimation_->start();
}

} // namespace tavrine
