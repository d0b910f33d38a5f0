/*
 * Turns query edits into searches on worker threads and publishes their answers as signalled
 * state. updateQuery raises the search generation and starts searchAndPublish, which waits out the
 * debounce, searches, and compares generation and query again before it calls setResults. Answers
 * may thus arrive in any order, and a stale one is dropped. Results are stored with the query they
 * answer, and selection and copying treat them as absent while the two differ. Copies have a
 * counter of their own, which lets a slow decode or an awaited answer give way to a later copy.
 */
#include "model/search/SearchSession.h"

#include "core/search/NativeSearchStore.h"
#include "model/StatusTexts.h"

#include <chrono>
#include <thread>

namespace tavrine {

SearchSession::SearchSession(std::shared_ptr<SearchEngine> store, std::shared_ptr<Clipboard> clipboard,
                             async::Workers workers, std::chrono::milliseconds debounce, QObject* parent)
    : QObject(parent)
    , store_(std::move(store))
    , clipboard_(std::move(clipboard))
    , workers_(workers)
    , debounce_(debounce) {}

void SearchSession::updateQuery(const QString& text) {
    setQuery(text);
    setDetailResult(std::nullopt);
    setIsSearching(true);
    // The generation rises even when the text is unchanged, so the same query is searched again
    // and a search still in its debounce is dropped.
    advanceSearchGeneration();
    run(searchAndPublish(searchGeneration_, debounce_));
}

void SearchSession::advanceSearchGeneration() {
    ++searchGeneration_;
    // Search jobs hold this counter by shared pointer and read it without touching the session. It
    // must move together with searchGeneration_: if it lagged, superseded jobs would still search.
    liveSearchGeneration_->store(searchGeneration_);
}

// An outdated generation still costs a search, because without a debounce the job does not check
// it; only the publishing is skipped.
void SearchSession::runSearch(qint64 generation) {
    run(searchAndPublish(generation, std::chrono::milliseconds(0)));
}

// Checks neither generation nor query; the callers that publish the answer do so after their
// await.
async::Task<std::vector<SearchResult>> SearchSession::scopedSearch(QString query) {
    auto search = onSearchThread([store = store_, query] { return store->search(query, resultLimit); });
    co_return co_await search;
}

async::Task<> SearchSession::searchAndPublish(qint64 generation, std::chrono::milliseconds debounce) {
    if (indexLoading_)
        co_return; // the initial load searches the query once the index is built
    // Every change of the query raises the generation, so while it is current the query is the one read now.
    const QString query = query_;
    struct Answer {
        std::optional<std::vector<SearchResult>> results; // none: superseded during the debounce
        std::chrono::steady_clock::time_point started;
    };
    // The debounce is slept on the search thread, so that the search starts without another hop; it
    // counts from the query's change, not from when that thread took the task up.
    const auto quietUntil = std::chrono::steady_clock::now() + debounce;
    auto search = onSearchThread(
        [store = store_, query, debounce, quietUntil, generation, live = liveSearchGeneration_] {
            Answer answer;
            if (debounce.count() > 0) {
                std::this_thread::sleep_until(quietUntil);
                // If "a" raises the generation to 1 and "ab" raises it to 2 within the debounce,
                // the first job wakes, reads 2 and returns no results, so only the second reaches
                // the engine.
                if (live->load() != generation)
                    return answer;
            }
            // Taken after the sleep, so the reported duration leaves out the debounce. It does
            // include the way back from the search thread.
            answer.started = std::chrono::steady_clock::now();
            answer.results = store->search(query, resultLimit);
            return answer;
        });
    try {
        Answer answer = co_await search;
        // isSearching stays on here, for the newer query's search to turn off.
        if (!answer.results)
            co_return;
        const double milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - answer.started)
                .count();
        if (generation != searchGeneration_ || query != query_)
            co_return; // a newer query publishes its own answer
        setResults(std::move(*answer.results), query);
        setLastSearchDuration(milliseconds);
        setIsSearching(false);
    } catch (const std::exception& error) {
        // A superseded search fails silently, since the message and the end of searching would be
        // shown against another query. After a current failure the old results stay, still tied to
        // the query they answered.
        if (generation == searchGeneration_ && query == query_) {
            setIsSearching(false);
            emit statusReported(status::searchFailed(status::describe(error)));
        }
    }
}

void SearchSession::releaseHeldSearch() {
    // The exchange lifts the hold in every case, but isSearching goes off only if there was one.
    // Without a hold, a search may really be under way and will turn it off itself.
    if (std::exchange(indexLoading_, false) && isSearching_)
        setIsSearching(false);
}

async::Task<> SearchSession::showResultsBeforeTheIndex(std::shared_ptr<NativeSearchStore> store) {
    try {
        auto reading = onSearchThread([store] { return store->emptyQueryResultsFromDatabase(resultLimit); });
        std::vector<SearchResult> results = co_await reading;
        // They are the empty query's whole answer: a query typed meanwhile still waits for the index.
        if (indexLoading_ && query_.isEmpty()) {
            setResults(std::move(results), QString());
            setIsSearching(false);
        }
    } catch (const std::exception&) {
        // The load reads the same database and says what went wrong.
    }
}

async::Task<> SearchSession::loadFirstResults() {
    if (!query_.isEmpty()) {
        // The hold must be lifted before this point, or searchAndPublish returns without
        // searching. It reports a failed search through statusReported.
        auto search = searchAndPublish(searchGeneration_, std::chrono::milliseconds(0));
        co_await search;
        co_return;
    }
    const qint64 generation = searchGeneration_;
    auto search = scopedSearch(QString());
    std::vector<SearchResult> results = co_await search;
    if (generation == searchGeneration_ && query_.isEmpty()) {
        setResults(std::move(results), QString());
        setIsSearching(false);
    }
}

async::Task<> SearchSession::showQueryNow(QString query) {
    // This drops a search still in its debounce and makes running ones stale. Stale searches leave
    // isSearching alone, so this method turns it off itself once its answer is in.
    advanceSearchGeneration();
    setQuery(query);
    const qint64 generation = searchGeneration_;
    auto search = scopedSearch(query);
    std::vector<SearchResult> results = co_await search;
    if (generation == searchGeneration_ && query == query_) {
        setResults(std::move(results), query);
        setIsSearching(false);
    }
}

async::Task<> SearchSession::searchCurrentQuery() {
    if (indexLoading_)
        co_return;
    // The generation is read, not raised, so a debounced search that is still pending goes ahead
    // and may publish after this one.
    const qint64 generation = searchGeneration_;
    const QString query = query_;
    auto search = scopedSearch(query);
    std::vector<SearchResult> results = co_await search;
    if (generation != searchGeneration_ || query != query_)
        co_return;
    setResults(std::move(results), query);
    setIsSearching(false);
}

std::vector<SearchResult> SearchSession::visibleResults() const {
    if (resultsQuery_ != query_)
        return {};
    return results_;
}

void SearchSession::moveSelection(qint64 delta) {
    // Results of an older query count as no rows, so the selection stays put until the answer
    // comes. With 20 rows and row 18 selected, a delta of 5 gives 23 and is cut to 19; a delta of
    // -30 gives 0.
    const auto count = static_cast<qint64>(resultsQuery_ == query_ ? results_.size() : 0);
    if (count == 0)
        return;
    setSelectedIndex(std::min(count - 1, std::max<qint64>(0, selectedIndex_ + delta)));
}

void SearchSession::copySelectedAndClose() {
    // Query, row and copy number are fixed now. Moving the selection later does not change which
    // row is copied, while any later copy makes the number stale.
    if (resultsQuery_ != query_) {
        // The panel closes at once; what was typed is what the user asked for, so its answer is awaited.
        if (isSearching_ && !indexLoading_)
            run(copyOnceAnswered(query_, std::max<qint64>(0, selectedIndex_), ++copies_));
        return;
    }
    // setSelectedIndex accepts any number from the views, so the range is checked here before
    // indexing; this also covers an empty list.
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<qint64>(results_.size()))
        return;
    copyResult(results_[static_cast<std::size_t>(selectedIndex_)]);
}

void SearchSession::copyResult(const SearchResult& result) {
    copyKept(result.item.primaryCopySource(), result.item.id, true);
}

async::Task<> SearchSession::copyOnceAnswered(QString query, qint64 row, qint64 copy) {
    std::vector<SearchResult> results;
    try {
        auto search = scopedSearch(std::move(query));
        results = co_await search;
    } catch (const std::exception&) {
        co_return; // the query's own search says what went wrong
    }
    // An answer only lowers the selection; nothing is copied from no rows, or over a later copy.
    if (results.empty() || copy != copies_)
        co_return;
    // Row 4 of a three-row answer becomes min(4, 2) = 2, the last row. copyResult then raises
    // copies_ again, giving this copy a number of its own.
    copyResult(results[static_cast<std::size_t>(std::min<qint64>(row, qint64(results.size()) - 1))]);
}

void SearchSession::copyText(const QString& text, const std::optional<QString>& itemID) {
    // Raised before the clipboard is written, so a long text still being decoded finds its number
    // outdated and does not replace this one.
    ++copies_;
    clipboard_->setText(text);
    if (itemID)
        run(recordCopy(*itemID));
}

void SearchSession::copyText(const CompactText& text, const std::optional<QString>& itemID) {
    copyKept(text, itemID, false);
}

void SearchSession::copyKept(CompactText text, std::optional<QString> itemID, bool searchAgain) {
    const qint64 copy = ++copies_;
    // Megabytes take tens of milliseconds to decode, too long for the interface thread.
    if (text.isLong()) {
        run(copyDecoded(std::move(text), copy, std::move(itemID), searchAgain));
        return;
    }
    clipboard_->setText(text.toString());
    if (itemID)
        run(countCopy(*itemID, searchAgain));
}

async::Task<> SearchSession::copyDecoded(CompactText text, qint64 copy, std::optional<QString> itemID,
                                         bool searchAgain) {
    auto decoding = onSearchThread([text = std::move(text)] { return text.toString(); });
    QString decoded = co_await decoding;
    // A copy made meanwhile is what the user asked for last.
    if (copy != copies_)
        co_return;
    // Counting comes after the write, so a copy dropped by the check above is not counted for its
    // entry either.
    clipboard_->setText(decoded);
    if (!itemID)
        co_return;
    auto counting = countCopy(*itemID, searchAgain);
    co_await counting;
}

// Not a coroutine itself: it picks one of two and hands its task to the caller, who has to run or
// await it.
async::Task<> SearchSession::countCopy(QString itemID, bool searchAgain) {
    return searchAgain ? recordCopyThenSearch(std::move(itemID)) : recordCopy(std::move(itemID));
}

async::Task<> SearchSession::recordCopyThenSearch(QString itemID) {
    // The copy is counted before the search runs again, so that the new ranking reflects it.
    auto counting = recordCopy(std::move(itemID));
    co_await counting;
    // The generation is read after the count has finished, so a query typed meanwhile is the one
    // searched, without waiting for its debounce. recordCopy swallows its errors, so this search
    // follows a failed count too.
    auto search = searchAndPublish(searchGeneration_, std::chrono::milliseconds(0));
    co_await search;
}

async::Task<> SearchSession::recordCopy(QString itemID) {
    try {
        auto counting = onSearchThread([store = store_, itemID] { store->recordCopy(itemID); });
        co_await counting;
    } catch (const std::exception&) {
        // The clipboard holds the text already; a copy that was not counted only ranks a little lower.
    }
}

bool SearchSession::closeDetail() {
    if (!detailResult_)
        return false;
    setDetailResult(std::nullopt);
    bumpSearchFocusTick();
    return true;
}

bool SearchSession::closeCreator() {
    if (!creatorIsOpen_)
        return false;
    setCreatorIsOpen(false);
    bumpSearchFocusTick();
    return true;
}

// Unlike closeDetail and closeCreator, this does not ask for the focus.
void SearchSession::closeOverlays() {
    setDetailResult(std::nullopt);
    setCreatorIsOpen(false);
}

void SearchSession::focusSearchField() {
    bumpSearchFocusTick();
}

void SearchSession::addFilter(const QString& value, const std::optional<QString>& preservingSearchText) {
    // When queryAddingFilter gives no query, the current one stays and nothing is searched.
    if (const std::optional<QString> query = queryAddingFilter(query_, value, preservingSearchText))
        updateQuery(*query);
}

void SearchSession::removeFilter(const QString& value) {
    updateQuery(queryRemovingFilter(query_, value));
}

std::vector<SearchFilterSuggestion> SearchSession::filterSuggestions(const QString& prefix) const {
    return tavrine::filterSuggestions(filterSuggestions_, prefix);
}

async::Task<> SearchSession::refreshFilterSuggestions() {
    try {
        // Going through every entry happens on the library pool, which leaves the search threads
        // free for queries.
        auto building = async::onPool(&workers_.libraryPool, this, [store = store_] {
            return buildFilterSuggestions(store->sharedItems());
        });
        std::vector<SearchFilterSuggestion> suggestions = co_await building;
        setFilterSuggestions(std::move(suggestions));
    } catch (const std::exception&) {
        setFilterSuggestions({});
    }
}

// Published state.

void SearchSession::setQuery(const QString& query) {
    if (query_ == query)
        return;
    query_ = query;
    emit queryChanged();
}

void SearchSession::setResults(std::vector<SearchResult> results, const QString& resultsQuery) {
    // Rows and their query are both stored before the first signal, so a slot does not see new
    // rows paired with the old query. The selection is clamped last: during resultsChanged it may
    // still point past the end.
    results_ = std::move(results);
    const bool queryChanged = resultsQuery_ != resultsQuery;
    resultsQuery_ = resultsQuery;
    emit resultsChanged();
    if (queryChanged)
        emit resultsQueryChanged();
    clampSelection();
}

void SearchSession::clampSelection() {
    const auto last = static_cast<qint64>(results_.size()) - 1;
    // With row 7 selected and 5 results, the selection moves to 4; an empty list resets it to 0.
    setSelectedIndex(last < 0 ? 0 : std::min(selectedIndex_, last));
}

void SearchSession::setSelectedIndex(qint64 index) {
    if (selectedIndex_ == index)
        return;
    selectedIndex_ = index;
    emit selectedIndexChanged();
}

void SearchSession::setDetailResult(const std::optional<SearchResult>& result) {
    if (detailResult_ == result)
        return;
    detailResult_ = result;
    emit detailResultChanged();
}

void SearchSession::setCreatorIsOpen(bool open) {
    if (creatorIsOpen_ == open)
        return;
    creatorIsOpen_ = open;
    emit creatorIsOpenChanged();
}

// A counter rather than a flag, so that each request changes the value and signals, even straight
// after another.
void SearchSession::bumpSearchFocusTick() {
    ++searchFocusTick_;
    emit searchFocusTickChanged();
}

void SearchSession::setFilterSuggestions(std::vector<SearchFilterSuggestion> suggestions) {
    if (filterSuggestions_ == suggestions)
        return;
    filterSuggestions_ = std::move(suggestions);
    emit filterSuggestionsChanged();
}

void SearchSession::setIsSearching(bool searching) {
    if (isSearching_ == searching)
        return;
    isSearching_ = searching;
    emit isSearchingChanged();
}

// There is no equality check, so two searches that took equally long both signal.
void SearchSession::setLastSearchDuration(std::optional<double> milliseconds) {
    lastSearchDurationMilliseconds_ = milliseconds;
    emit lastSearchDurationMillisecondsChanged();
}

} // namespace tavrine
