#pragma once

// The scrolling list of result rows. It keeps its rows and hands them each new answer's results by
// position, building a row only when an answer is longer than any before it (at most the search
// limit), so a keystroke costs the rows' new content, not new widgets; the rows in view get theirs at
// once, the others on the following turns of the event loop (or as soon as they are asked for). When the
// selection moves, the list scrolls the selected row to the middle of the visible area with a short spring;
// when other rows take the place of those shown, it puts the selected row there at once.

#include "core/appearance/AppearancePresets.h"
#include "core/search/SearchResult.h"
#include "ui/panel/SearchResultRow.h"

#include <QScrollArea>

#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QVBoxLayout;

namespace tavrine {

class ThemeAnimation;

class ResultsList : public QScrollArea {
    Q_OBJECT

public:
    explicit ResultsList(QWidget* parent = nullptr);

    // The actions a row gets, by its position.
    void setRowActions(std::function<ResultRowActions(int index)> actions);
    void setResults(const std::vector<SearchResult>& results, const TypeBadgeDefaults& badgeDefaults,
                    AppFontPreset fontPreset);
    // How the selected row is brought to the middle of the visible area; of two requests, the later
    // in this order wins (a selection the model moved animates, even over new rows).
    enum class Scroll { none, immediate, animated };
    // Selects the row at `index` (none when it matches no row) and brings it into view as `scroll` says.
    void setSelectedIndex(qint64 index, Scroll scroll);
    // While a newer answer is on its way, the rows out of sight wait for it rather than take the old
    // answer's results: that work would be thrown away and would hold up the new rows.
    void setRestHeld(bool held);
    // 56 points above the first row under medievalScroll (room for its artwork rail), 88 below the
    // last under pixelArt; otherwise 0 and 8.
    void setThemePreset(AppThemePreset preset);

    int rowCount() const { return shown_; }
    SearchResultRow* row(int index) const;
    QWidget* content() const { return content_; }
    // Where the list scrolls to bring a row to the middle, within the scroll range.
    int centringScrollValue(int index) const;

private:
    struct Pending {
        std::vector<SearchResult> results;
        TypeBadgeDefaults badgeDefaults;
        AppFontPreset fontPreset = AppFontPreset::systemRounded;
        int next = 0; // the first row not given its result yet
    };

    void scrollToRow(int index, bool animated);
    SearchResultRow* applyNext() const;
    // Gives the rows before `upTo` their results now.
    void applyPending(int upTo) const;
    void applyRest();

    QWidget* content_;
    QVBoxLayout* layout_;
    std::vector<SearchResultRow*> rows_;
    int shown_ = 0;
    qint64 selected_ = -1;
    std::function<ResultRowActions(int)> actions_;
    ThemeAnimation* scrollAnimation_;
    mutable std::optional<Pending> pending_;
    QTimer* rest_;
    bool restHeld_ = false;
};

} // namespace tavrine
