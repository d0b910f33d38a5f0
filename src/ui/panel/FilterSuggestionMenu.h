#pragma once

// The drop-down under the search field while a filter is being typed: the library's tags and folder
// topics that match the draft, each as "@value" on its colour with its kind and count, taken by a
// click. It has no keyboard selection (the arrows move the results) and no scrolling: rows beyond
// 260 points are cut off. With nothing to offer it says "Type a tag or folder" or "No matching tags".

#include "model/QueryFilters.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace tavrine {

class SuggestionRow : public QAbstractButton {
public:
    explicit SuggestionRow(QWidget* parent = nullptr);

    void setSuggestion(const SearchFilterSuggestion& suggestion);
    const SearchFilterSuggestion& suggestion() const { return suggestion_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SearchFilterSuggestion suggestion_;
    bool hovered_ = false;
};

class FilterSuggestionMenu : public QWidget {
    Q_OBJECT

public:
    static constexpr int contentWidth = 260;
    static constexpr int maxContentHeight = 260;
    static constexpr int padding = 6;
    static constexpr int rowSpacing = 4;

    explicit FilterSuggestionMenu(QWidget* parent = nullptr);

    void setSelect(std::function<void(const SearchFilterSuggestion&)> select);
    void setSuggestions(const std::vector<SearchFilterSuggestion>& suggestions, const QString& draft);

    // The rows built for the suggestions that fit, in order; empty when the menu shows its line.
    std::vector<SuggestionRow*> rows() const;
    // The single line shown when nothing is offered; empty otherwise.
    const QString& emptyText() const { return emptyText_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layOutRows();

    std::vector<SuggestionRow*> rows_;
    int shown_ = 0;
    int contentHeight_ = 0;
    QString emptyText_;
    std::function<void(const SearchFilterSuggestion&)> select_;
};

// The menu's soft shadow, drawn beside it on a layer that lets the pointer through.
class SuggestionMenuShadow : public QWidget {
public:
    explicit SuggestionMenuShadow(QWidget* parent = nullptr);

    // Covers the menu's geometry plus room for the shadow.
    void follow(const QRect& menuGeometry);
    static int margin();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect menu_;
};

} // namespace tavrine
