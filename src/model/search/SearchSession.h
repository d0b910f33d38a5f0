#pragma once

#include "core/search/ParsedSearchQuery.h"
#include "core/search/SearchEngine.h"
#include "core/search/SearchResult.h"
#include "core/text/CompactText.h"
#include "model/QueryFilters.h"
#include "model/async/Task.h"
#include "model/async/Workers.h"
#include "model/ports/Clipboard.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrine {

class NativeSearchStore;

// What the search panel shows and edits: the query, its results and selection, the detail and creator
// overlays, the filter suggestions, and copying. A change of the query is searched after the debounce
// on the search threads; only the newest query's answer is published.
class SearchSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(std::vector<tavrine::SearchResult> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(QString resultsQuery READ resultsQuery NOTIFY resultsQueryChanged)
    Q_PROPERTY(qint64 selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(std::optional<tavrine::SearchResult> detailResult READ detailResult WRITE setDetailResult
                   NOTIFY detailResultChanged)
    Q_PROPERTY(qint64 searchFocusTick READ searchFocusTick NOTIFY searchFocusTickChanged)
    Q_PROPERTY(std::vector<tavrine::SearchFilterSuggestion> filterSuggestions READ filterSuggestions NOTIFY
                   filterSuggestionsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(std::optional<double> lastSearchDurationMilliseconds READ lastSearchDurationMilliseconds NOTIFY
                   lastSearchDurationMillisecondsChanged)
    Q_PROPERTY(bool creatorIsOpen READ creatorIsOpen WRITE setCreatorIsOpen NOTIFY creatorIsOpenChanged)

public:
    // At most this many results are asked of the engine.
    static constexpr std::int64_t resultLimit = 20;

    SearchSession(std::shared_ptr<SearchEngine> store, std::shared_ptr<Clipboard> clipboard,
                  async::Workers workers, std::chrono::milliseconds debounce, QObject* parent = nullptr);

    // Published state.
    const QString& query() const { return query_; }
    const std::vector<SearchResult>& results() const { return results_; }
    const QString& resultsQuery() const { return resultsQuery_; }
    qint64 selectedIndex() const { return selectedIndex_; }
    const std::optional<SearchResult>& detailResult() const { return detailResult_; }
    qint64 searchFocusTick() const { return searchFocusTick_; }
    const std::vector<SearchFilterSuggestion>& filterSuggestions() const { return filterSuggestions_; }
    bool isSearching() const { return isSearching_; }
    const std::optional<double>& lastSearchDurationMilliseconds() const {
        return lastSearchDurationMilliseconds_;
    }
    bool creatorIsOpen() const { return creatorIsOpen_; }
    qint64 searchGeneration() const { return searchGeneration_; }

    // Set by the panel's views.
    void setSelectedIndex(qint64 index);
    void setDetailResult(const std::optional<SearchResult>& result);
    void setCreatorIsOpen(bool open);

    // Searching, selection and copying.

    // Sets the query, closes the detail and searches it after the debounce; only the newest query's
    // answer is published.
    void updateQuery(const QString& text);
    // Searches the current query now and publishes the answer if `generation` and the query are still
    // current; the panel refreshes its results with the current searchGeneration().
    void runSearch(qint64 generation);
    // The results while they belong to the query; empty between a query change and its answer.
    std::vector<SearchResult> visibleResults() const;
    // Moves the selection by `delta` rows within the visible results, stopping at the first and last.
    void moveSelection(qint64 delta);
    // Copies the selected entry's main text, counts the copy and then searches again, so that the
    // ranking reflects it. Closing the panel is the caller's. Before the query's answer has come (Return
    // typed straight after the query), the selected row of that answer is copied once it comes, unless
    // another copy came meanwhile.
    void copySelectedAndClose();
    // Puts the text on the clipboard and, with an entry id, counts a copy of that entry.
    void copyText(const QString& text, const std::optional<QString>& itemID);
    // The same for a text as the library keeps it: a long one (a note of megabytes) is decoded off the
    // interface thread and reaches the clipboard a moment later, unless another copy came meanwhile.
    void copyText(const CompactText& text, const std::optional<QString>& itemID);
    // Close their overlay when it is open and ask the search field to take the focus; false when it was
    // not open.
    bool closeDetail();
    bool closeCreator();
    // Closes both overlays (the panel is going away or opening afresh).
    void closeOverlays();
    // Asks the search field to take the focus.
    void focusSearchField();

    // Query filters.

    static ParsedSearchQuery splitFilters(const QString& query) { return tavrine::splitFilters(query); }
    static QString composedQuery(const QStringList& filters, const QString& text) {
        return tavrine::composedQuery(filters, text);
    }
    // Adds a filter to the query (searching it again even when it was there), with
    // `preservingSearchText` as the query's text when given.
    void addFilter(const QString& value, const std::optional<QString>& preservingSearchText);
    void removeFilter(const QString& value);
    std::vector<SearchFilterSuggestion> filterSuggestions(const QString& prefix) const;

    // For the model's start-up and the library's work.

    // While the store builds its index, searches are held back (isSearching stays on): loadFirstResults()
    // answers the query of that moment once it is built.
    void holdSearchesForTheIndex(bool held) { indexLoading_ = held; }
    bool isHeldForTheIndex() const { return indexLoading_; }
    // The index could not be built: the search held back for it gets no answer.
    void releaseHeldSearch();
    // While the index is built: the empty query's results, read from the database, published if the
    // query is empty and the index not yet built by then.
    async::Task<> showResultsBeforeTheIndex(std::shared_ptr<NativeSearchStore> store);
    // The first search once the index is built: the query typed meanwhile, or the empty query's
    // results; throws the engine's error.
    async::Task<> loadFirstResults();
    // Searches the query as it is now and publishes the answer if the generation and the query are
    // unchanged by then; throws the engine's error.
    async::Task<> searchCurrentQuery();
    // Shows `query` (a new entry's name) with its results at once, without the debounce; throws the
    // engine's error.
    async::Task<> showQueryNow(QString query);
    // Rebuilds the filter suggestions from every entry; none when they cannot be read.
    async::Task<> refreshFilterSuggestions();
    void clearFilterSuggestions() { setFilterSuggestions({}); }

signals:
    void queryChanged();
    void resultsChanged();
    void resultsQueryChanged();
    void selectedIndexChanged();
    void detailResultChanged();
    void searchFocusTickChanged();
    void filterSuggestionsChanged();
    void isSearchingChanged();
    void lastSearchDurationMillisecondsChanged();
    void creatorIsOpenChanged();
    // A failure for the status line.
    void statusReported(const QString& text);

private:
    template <typename Function> auto onSearchThread(Function&& function) {
        return async::onPool(&workers_.searchPool, this, std::forward<Function>(function));
    }
    void run(async::Task<> task) { workers_.tasks.run(std::move(task)); }

    // Searches the query after `debounce` (none: at once) and publishes the answer if `generation` and the
    // query are still current; a search whose generation is gone by the end of its debounce does not run.
    async::Task<> searchAndPublish(qint64 generation, std::chrono::milliseconds debounce);
    // Raises the search generation, which cancels the pending debounced search.
    void advanceSearchGeneration();
    async::Task<std::vector<SearchResult>> scopedSearch(QString query);
    async::Task<> recordCopyThenSearch(QString itemID);
    async::Task<> recordCopy(QString itemID);
    // Puts `text` on the clipboard, decoded on a search thread when it is long; the copy counts for
    // `itemID`, then the results are searched again when `searchAgain`.
    void copyKept(CompactText text, std::optional<QString> itemID, bool searchAgain);
    // Copies row `row` (or the last) of `query`'s answer, unless copy number `copy` is no longer the last.
    async::Task<> copyOnceAnswered(QString query, qint64 row, qint64 copy);
    void copyResult(const SearchResult& result);
    async::Task<> copyDecoded(CompactText text, qint64 copy, std::optional<QString> itemID, bool searchAgain);
    // Counts a copy of the entry, then searches again when `searchAgain`.
    async::Task<> countCopy(QString itemID, bool searchAgain);

    void setQuery(const QString& query);
    void setResults(std::vector<SearchResult> results, const QString& resultsQuery);
    void clampSelection();
    void bumpSearchFocusTick();
    void setFilterSuggestions(std::vector<SearchFilterSuggestion> suggestions);
    void setIsSearching(bool searching);
    void setLastSearchDuration(std::optional<double> milliseconds);

    std::shared_ptr<SearchEngine> store_;
    // Counts copies, so a long text decoded late never overwrites a later copy.
    qint64 copies_ = 0;
    std::shared_ptr<Clipboard> clipboard_;
    async::Workers workers_;
    std::chrono::milliseconds debounce_;

    QString query_;
    std::vector<SearchResult> results_;
    QString resultsQuery_;
    qint64 selectedIndex_ = 0;
    std::optional<SearchResult> detailResult_;
    qint64 searchFocusTick_ = 0;
    std::vector<SearchFilterSuggestion> filterSuggestions_;
    bool isSearching_ = false;
    std::optional<double> lastSearchDurationMilliseconds_;
    bool creatorIsOpen_ = false;

    qint64 searchGeneration_ = 0;
    // searchGeneration_ as the search threads read it, to drop a debounced search that was superseded.
    std::shared_ptr<std::atomic<qint64>> liveSearchGeneration_ = std::make_shared<std::atomic<qint64>>(0);
    bool indexLoading_ = false;
};

} // namespace tavrine
