/*
 * Turns each edit, commit and focus change of the search field into a new state and, where the
 * query is affected, a call to the model. Typed text goes through splitDraft() or splitFilters(),
 * and the query is put together again from its filters and the new free text. The drafts are
 * written before the model is called, because the model may call back into queryChanged() at once
 * and must find them up to date.
 */
#include "model/panel/SearchFieldEditor.h"

#include "core/text/FoldedSearch.h"

namespace tavrine {
namespace {

struct DraftPieces {
    QString first;
    std::optional<QString> rest;
};

// The draft's first run of non-blank characters and, after the one blank that ends it, the rest
// exactly as typed; an empty rest is none.
DraftPieces splitDraft(const QString& text) {
    qsizetype begin = 0;
    while (begin < text.size() && text[begin].isSpace())
        ++begin;
    qsizetype end = begin;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    DraftPieces pieces{text.mid(begin, end - begin), std::nullopt};
    // A CR LF pair is one character.
    const qsizetype blank = QStringView(text).mid(end, 2) == u"\r\n" ? 2 : 1;
    if (end + blank < text.size())
        pieces.rest = text.mid(end + blank);
    return pieces;
}

} // namespace

SearchFieldEditor::SearchFieldEditor(SearchFieldModel& model)
    : model_(model)
    , queryText_(splitFilters(model.query()).text) {}

void SearchFieldEditor::focusMainField() {
    queryText_ = splitFilters(model_.query()).text;
    state_.searchDraft = queryText_;
    state_.focusedField = SearchInputFocus::main;
}

void SearchFieldEditor::setFocusedField(std::optional<SearchInputFocus> focus) {
    state_.focusedField = focus;
}

void SearchFieldEditor::queryChanged() {
    QString text = splitFilters(model_.query()).text;
    // Compares with the query's last seen text, not with the draft, so a repeat cannot overwrite
    // what the user has typed since.
    if (text == queryText_)
        return;
    queryText_ = std::move(text);
    if (state_.searchDraft != queryText_)
        state_.searchDraft = queryText_;
}

void SearchFieldEditor::updateMainSearchText(const QString& text) {
    // Read before the model changes, as both branches rewrite the whole query and would otherwise
    // lose its filters.
    const QStringList filters = splitFilters(model_.query()).filters;
    if (text::hasCharacterPrefix(text, u"@")) {
        state_.filterDraft = text.mid(1);
        state_.searchDraft.clear();
        model_.updateQuery(composedQuery(filters, QString()));
        state_.focusedField = SearchInputFocus::filter;
        return;
    }
    state_.searchDraft = text;
    model_.updateQuery(composedQuery(filters, text));
}

void SearchFieldEditor::updateFilterDraft(const QString& text) {
    if (text.isEmpty()) {
        state_.filterDraft.reset();
        state_.focusedField = SearchInputFocus::main;
        return;
    }
    const DraftPieces pieces = splitDraft(text);
    if (!pieces.first.isEmpty() && pieces.rest) {
        // If the word normalizes to nothing, commitFilter() returns early and this edit leaves the
        // state as it was.
        commitFilter(pieces.first, *pieces.rest);
        return;
    }
    // A lone "@" leaves an empty draft that is still present, so the pill stays open.
    QString draft = text;
    draft.remove(u'@');
    state_.filterDraft = std::move(draft);
}

void SearchFieldEditor::commitFilter(const QString& raw, const QString& trailingText) {
    // The value in its query form, which is also the form of the library's own suggestion of it.
    const QString value = normalizedFilterValue(raw);
    if (value.isEmpty())
        return;
    // From commitDraft(), `raw` refers to this very draft, so it must not be read after the reset;
    // `value` was taken before.
    state_.filterDraft.reset();
    state_.searchDraft = trailingText;
    model_.addFilter(value, trailingText.isEmpty() ? std::nullopt : std::optional(trailingText));
    state_.focusedField = SearchInputFocus::main;
}

void SearchFieldEditor::commitDraft() {
    if (state_.filterDraft)
        commitFilter(*state_.filterDraft, QString());
}

void SearchFieldEditor::removeFilter(const QString& value) {
    model_.removeFilter(value);
    state_.focusedField = SearchInputFocus::main;
}

QStringList filterPills(const SearchFieldState& state, const QString& query) {
    if (state.filterDraft)
        return {};
    return splitFilters(query).filters;
}

std::optional<QString> searchFieldPlaceholder(const SearchFieldState& state, const QString& query) {
    if (!state.searchDraft.isEmpty())
        return std::nullopt;
    return splitFilters(query).filters.isEmpty() ? u"Search, or filter with @tag command"_qs
                                                 : u"Search within filters"_qs;
}

} // namespace tavrine
