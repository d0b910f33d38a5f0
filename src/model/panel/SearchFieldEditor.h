#pragma once

#include "model/QueryFilters.h"
#include "model/panel/SearchInputFocus.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

// What the search panel keeps of its field: which text field has the focus, the "@" filter being
// typed (present while the draft pill is shown) and the free text shown in the main field. The
// query itself, filters included, lives in the app model.
struct SearchFieldState {
    std::optional<SearchInputFocus> focusedField;
    std::optional<QString> filterDraft; // without its "@"
    QString searchDraft;

    friend bool operator==(const SearchFieldState&, const SearchFieldState&) = default;
};

// What the search field asks of the app model.
class SearchFieldModel {
public:
    virtual ~SearchFieldModel() = default;
    virtual QString query() const = 0;
    virtual void updateQuery(const QString& text) = 0;
    virtual void addFilter(const QString& value, const std::optional<QString>& preservingSearchText) = 0;
    virtual void removeFilter(const QString& value) = 0;
};

// The editing rules of the tokenized search field. The widgets hand every user edit, commit and
// focus change to one call here, then show state(): a field whose text differs from the state is
// set to it. The model may call back into queryChanged() from inside any of these calls.
class SearchFieldEditor {
public:
    explicit SearchFieldEditor(SearchFieldModel& model);

    const SearchFieldState& state() const { return state_; }

    // On appearing and on every focus request of the model: the main field shows the query's text
    // and takes the focus.
    void focusMainField();
    // The field reports where the focus went (a click, a tab).
    void setFocusedField(std::optional<SearchInputFocus> focus);
    // The model's query changed. When that changed the query's text, the main field shows it; a
    // query that keeps its text (a blank typed at the end, behind filters) leaves the field alone.
    void queryChanged();

    // Every edit of the main field. A leading "@" opens a filter draft with the rest of the text
    // and drops the query's free text; any other text becomes the query's text behind its filters.
    void updateMainSearchText(const QString& text);
    // Every edit of the draft pill's field. Emptying it closes the draft; a first word followed by
    // more text commits the word as a filter, the rest becoming the free text; anything else stays
    // a draft, without its "@"s.
    void updateFilterDraft(const QString& text);
    // Turns a typed or chosen filter into one of the query's, with `trailingText` as the free
    // text. A filter of nothing but marks and blanks changes
    // nothing, and an open draft stays open.
    void commitFilter(const QString& raw, const QString& trailingText);
    // Return in the panel, the pill's own commit: the open draft as it stands.
    void commitDraft();
    // A filter pill's remove button.
    void removeFilter(const QString& value);

private:
    SearchFieldModel& model_;
    SearchFieldState state_;
    QString queryText_; // the query's text as last seen, to tell a change of it from a repeat
};

// The filters shown as pills before the main field: the query's, none while a draft is open (only
// the draft pill stands there then).
QStringList filterPills(const SearchFieldState& state, const QString& query);

// The main field's placeholder, shown while its text is empty.
std::optional<QString> searchFieldPlaceholder(const SearchFieldState& state, const QString& query);

} // namespace tavrine
