// AppModel: debounced searches, selection, copying and query filters.

#include "model/AppModel.h"

#include "model/StatusTexts.h"

#include <chrono>
#include <thread>

namespace tavrine {

void AppModel::updateQuery(const QString& text) {
    setQuery(text);
    setDetailResult(std::nullopt);
    setIsSearching(true);
    advanceSearchGeneration();
    run(searchAndPublish(searchGeneration_, options_.searchDebounce));
}

void AppModel::advanceSearchGeneration() {
    ++searchGeneration_;
    liveSearchGeneration_->store(searchGeneration_);
}

void AppModel::runSearch(qint64 generation) {
    run(searchAndPublish(generation, std::chrono::milliseconds(0)));
}

async::Task<std::vector<SearchResult>> AppModel::scopedSearch(QString query) {
    auto search = onSearchThread([store = store_, query] { return store->search(query, resultLimit); });
    co_return co_await search;
}

async::Task<> AppModel::searchAndPublish(qint64 generation, std::chrono::milliseconds debounce) {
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
                if (live->load() != generation)
                    return answer;
            }
            answer.started = std::chrono::steady_clock::now();
            answer.results = store->search(query, resultLimit);
            return answer;
        });
    try {
        Answer answer = co_await search;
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
        if (generation == searchGeneration_ && query == query_) {
            setIsSearching(false);
            setStatusText(status::searchFailed(status::describe(error)));
        }
    }
}

async::Task<> AppModel::searchCurrentQuery() {
    if (indexLoading_)
        co_return;
    const qint64 generation = searchGeneration_;
    const QString query = query_;
    auto search = scopedSearch(query);
    std::vector<SearchResult> results = co_await search;
    if (generation != searchGeneration_ || query != query_)
        co_return;
    setResults(std::move(results), query);
    setIsSearching(false);
}

std::vector<SearchResult> AppModel::visibleResults() const {
    if (resultsQuery_ != query_)
        return {};
    return results_;
}

void AppModel::moveSelection(qint64 delta) {
    const auto count = static_cast<qint64>(resultsQuery_ == query_ ? results_.size() : 0);
    if (count == 0)
        return;
    setSelectedIndex(std::min(count - 1, std::max<qint64>(0, selectedIndex_ + delta)));
}

void AppModel::copySelectedAndClose() {
    if (resultsQuery_ != query_ || selectedIndex_ < 0 ||
        selectedIndex_ >= static_cast<qint64>(results_.size()))
        return;
    const TavrineItem& item = results_[static_cast<std::size_t>(selectedIndex_)].item;
    clipboard_->setText(item.primaryCopyText());
    run(recordCopyThenSearch(item.id));
}

void AppModel::copyText(const QString& text, const std::optional<QString>& itemID) {
    clipboard_->setText(text);
    if (itemID)
        run(recordCopy(*itemID));
}

async::Task<> AppModel::recordCopyThenSearch(QString itemID) {
    // The copy is counted before the search runs again, so that the new ranking reflects it.
    auto counting = recordCopy(std::move(itemID));
    co_await counting;
    auto search = searchAndPublish(searchGeneration_, std::chrono::milliseconds(0));
    co_await search;
}

async::Task<> AppModel::recordCopy(QString itemID) {
    try {
        auto counting = onSearchThread([store = store_, itemID] { store->recordCopy(itemID); });
        co_await counting;
    } catch (const std::exception&) {
        // The clipboard holds the text already; a copy that was not counted only ranks a little lower.
    }
}

bool AppModel::closeDetail() {
    if (!detailResult_)
        return false;
    setDetailResult(std::nullopt);
    bumpSearchFocusTick();
    return true;
}

bool AppModel::closeCreator() {
    if (!creatorIsOpen_)
        return false;
    setCreatorIsOpen(false);
    bumpSearchFocusTick();
    return true;
}

void AppModel::addFilter(const QString& value, const std::optional<QString>& preservingSearchText) {
    if (const std::optional<QString> query = queryAddingFilter(query_, value, preservingSearchText))
        updateQuery(*query);
}

void AppModel::removeFilter(const QString& value) {
    updateQuery(queryRemovingFilter(query_, value));
}

std::vector<SearchFilterSuggestion> AppModel::filterSuggestions(const QString& prefix) const {
    return tavrine::filterSuggestions(filterSuggestions_, prefix);
}

async::Task<> AppModel::refreshFilterSuggestions() {
    try {
        auto building = offThread([store = store_] { return buildFilterSuggestions(store->sharedItems()); });
        std::vector<SearchFilterSuggestion> suggestions = co_await building;
        setFilterSuggestions(std::move(suggestions));
    } catch (const std::exception&) {
        setFilterSuggestions({});
    }
}

} // namespace tavrine
