/*
 * Drives the search field editor through scripted edits and checks, after each one, the model's
 * query and the editor's filter draft, search text and focus. A step pairs an action with the
 * state expected after it, and a sequence runs its steps on one editor, so each step builds on
 * what the earlier ones left behind. Every sequence runs twice, once with the change notice
 * arriving inside the model call and once after it, and both runs must end in the same states.
 * Separate tests cover the number of query rewrites and the pills and placeholder derived from the
 * state.
 */
#include "model/panel/SearchFieldEditor.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavrine;

namespace {

// An app model that keeps its query as AppModel does: filters added and removed by rewriting it,
// every rewrite searched again. Its change notice reaches the editor either from inside the call
// that changed the query, as a signal connected directly does, or after the call.
class FakeModel final : public SearchFieldModel {
public:
    enum class Notice { duringCall, afterCall };

    FakeModel(QString query, Notice notice)
        : query_(std::move(query))
        , notice_(notice) {}

    // The editor is built from the model, so the model can learn of it only afterwards. The
    // pointer is not owned.
    void attach(SearchFieldEditor* editor) { editor_ = editor; }
    // Does nothing when no notice is waiting, so the test can call it after every step whatever
    // the timing is.
    void deliverPendingNotice() {
        if (pending_ && editor_)
            editor_->queryChanged();
        pending_ = false;
    }
    // The model rewrites the query on its own (a filter added from elsewhere, the panel shown).
    void setQueryFromElsewhere(const QString& query) { updateQuery(query); }
    // Lets a test tell a rewrite to the same text from no rewrite at all, which the query alone
    // cannot show.
    int updates() const { return updates_; }

    QString query() const override { return query_; }
    void updateQuery(const QString& text) override {
        // Counted for each call, even if the text stays the same.
        ++updates_;
        // The new text must be in place before the notice goes out, because query() may be read
        // from inside queryChanged.
        query_ = text;
        // As long as no editor is attached, the notice is only marked as pending, even in
        // duringCall mode.
        if (notice_ == Notice::duringCall && editor_)
            editor_->queryChanged();
        else
            pending_ = true;
    }
    // An empty result from queryAddingFilter means there is nothing to rewrite: no update is
    // counted and no notice sent.
    void addFilter(const QString& value, const std::optional<QString>& preservingSearchText) override {
        if (const auto query = queryAddingFilter(query_, value, preservingSearchText))
            updateQuery(*query);
    }
    // Unlike adding, removing always goes through updateQuery, so it counts and notifies even if
    // the query comes out unchanged.
    void removeFilter(const QString& value) override { updateQuery(queryRemovingFilter(query_, value)); }

private:
    QString query_;
    Notice notice_;
    SearchFieldEditor* editor_ = nullptr;
    bool pending_ = false;
    int updates_ = 0;
};

// One edit and the full state expected after it. The action gets both editor and model, as a
// change may start on either side.
struct Step {
    // Shown in the trace of a failure, so it names the action and its text.
    std::string what;
    std::function<void(SearchFieldEditor&, FakeModel&)> act;
    // Expected afterwards:
    QString query;
    // nullopt means that no draft is open; an empty string means an open draft with nothing typed
    // yet.
    std::optional<QString> filterDraft;
    QString searchDraft;
    // Stays nullopt until some step gives the field focus, which is why sequences without a focus
    // request expect std::nullopt after plain typing.
    std::optional<SearchInputFocus> focus;
};

// The text is the whole new content of the main field, as a text field reports it, not the key
// just pressed.
Step typeMain(const QString& text, QString query, std::optional<QString> draft, QString search,
              std::optional<SearchInputFocus> focus) {
    // The lambda keeps its own copy of the text: the step runs long after the arguments of this
    // call are gone.
    return {"main field: '" + text.toStdString() + "'",
            [text](SearchFieldEditor& e, FakeModel&) { e.updateMainSearchText(text); },
            std::move(query),
            std::move(draft),
            std::move(search),
            focus};
}

// Works as typeMain does, but on the field of the open draft; text that completes a word there can
// close the draft.
Step typeDraft(const QString& text, QString query, std::optional<QString> draft, QString search,
               std::optional<SearchInputFocus> focus) {
    return {"draft field: '" + text.toStdString() + "'",
            [text](SearchFieldEditor& e, FakeModel&) { e.updateFilterDraft(text); },
            std::move(query),
            std::move(draft),
            std::move(search),
            focus};
}

// The draft is a parameter here because Return may leave it open, as with a draft of "#" alone.
Step pressReturn(QString query, std::optional<QString> draft, QString search,
                 std::optional<SearchInputFocus> focus) {
    return {"Return",          [](SearchFieldEditor& e, FakeModel&) { e.commitDraft(); },
            std::move(query),  std::move(draft),
            std::move(search), focus};
}

// A suggestion always closes the draft and returns to the main field, so neither is left for the
// caller to state.
Step clickSuggestion(const QString& value, QString query, QString search) {
    return {"suggestion: '" + value.toStdString() + "'",
            [value](SearchFieldEditor& e, FakeModel&) { e.commitFilter(value, QString()); },
            std::move(query),
            std::nullopt,
            std::move(search),
            SearchInputFocus::main};
}

// Removing a pill expects the main field to have focus and no draft to be open.
Step removePill(const QString& value, QString query, QString search) {
    return {"remove pill '" + value.toStdString() + "'",
            [value](SearchFieldEditor& e, FakeModel&) { e.removeFilter(value); },
            std::move(query),
            std::nullopt,
            std::move(search),
            SearchInputFocus::main};
}

// Only the focus is fixed; the draft is passed in, because an open one must survive the request.
Step focusRequest(QString query, std::optional<QString> draft, QString search) {
    return {"focus request",   [](SearchFieldEditor& e, FakeModel&) { e.focusMainField(); },
            std::move(query),  std::move(draft),
            std::move(search), SearchInputFocus::main};
}

// The action leaves the editor alone, so it can learn of the new text only through the change
// notice. The expected query is the text itself, since the fake stores it unaltered.
Step queryFromElsewhere(const QString& newQuery, std::optional<QString> draft, QString search,
                        std::optional<SearchInputFocus> focus) {
    return {"model sets '" + newQuery.toStdString() + "'",
            [newQuery](SearchFieldEditor&, FakeModel& m) { m.setQueryFromElsewhere(newQuery); },
            newQuery,
            std::move(draft),
            std::move(search),
            focus};
}

// The steps share one model and editor, so their order matters and a wrong state can carry over
// into later steps.
struct Sequence {
    const char* name;
    QString initialQuery;
    std::vector<Step> steps;
};

constexpr auto mainField = SearchInputFocus::main;
constexpr auto draftField = SearchInputFocus::filter;
const std::optional<QString> noDraft;

// An @ typed into the main field opens a draft and drops the free text: "@git ps" becomes "@git".
// The draft holds one word and one blank; more text commits it, so "tag x" gives the filter @tag
// and leaves "x" as search text. Filters are stored in query form, "#Docker" as "@docker", and one
// already present is not added again. A first word made only of marks commits nothing: "# x"
// leaves the earlier draft "ab" in place.
std::vector<Sequence> sequences() {
    // Behind filters the field and the query can differ in blanks. After "x " the query is "@f x"
    // while the field keeps its trailing blank, so typing can go on. After "x  y" the query holds
    // both blanks but the field shows one. A leading blank stays while the words are the same and
    // goes once they change: " " followed by " x" ends as "x". Without filters the text is kept
    // exactly as typed.
    return {
        {"an @ in an empty field opens an empty draft",
         u""_qs,
         {focusRequest(u""_qs, noDraft, u""_qs), typeMain(u"@"_qs, u""_qs, u""_qs, u""_qs, draftField)}},
        {"an @ keeps the filters and drops the free text",
         u"@git ps"_qs,
         {focusRequest(u"@git ps"_qs, noDraft, u"ps"_qs),
          typeMain(u"@"_qs, u"@git"_qs, u""_qs, u""_qs, draftField)}},
        {"an @ inside the text is plain text",
         u""_qs,
         {typeMain(u"foo@"_qs, u"foo@"_qs, noDraft, u"foo@"_qs, std::nullopt),
          typeMain(u"foo@ x"_qs, u"foo@ x"_qs, noDraft, u"foo@ x"_qs, std::nullopt)}},
        {"a pasted @ text stays one draft until the next edit",
         u""_qs,
         {focusRequest(u""_qs, noDraft, u""_qs),
          typeMain(u"@docker build"_qs, u""_qs, u"docker build"_qs, u""_qs, draftField),
          typeDraft(u"docker buildx"_qs, u"@docker buildx"_qs, noDraft, u"buildx"_qs, mainField)}},
        {"a draft keeps its word and one blank, and commits on more",
         u""_qs,
         {typeMain(u"@"_qs, u""_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"t"_qs, u""_qs, u"t"_qs, u""_qs, draftField),
          typeDraft(u"tag"_qs, u""_qs, u"tag"_qs, u""_qs, draftField),
          typeDraft(u"tag "_qs, u""_qs, u"tag "_qs, u""_qs, draftField),
          typeDraft(u"tag x"_qs, u"@tag x"_qs, noDraft, u"x"_qs, mainField)}},
        {"a word and two blanks leave one blank as free text",
         u"@git"_qs,
         {typeMain(u"@"_qs, u"@git"_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"tag  "_qs, u"@git @tag"_qs, noDraft, u" "_qs, mainField),
          typeMain(u" y"_qs, u"@git @tag y"_qs, noDraft, u"y"_qs, mainField)}},
        {"a line break ends the draft's word; CR LF is one blank",
         u""_qs,
         {typeMain(u"@"_qs, u""_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"ops\r\nlogs"_qs, u"@ops logs"_qs, noDraft, u"logs"_qs, mainField),
          typeMain(u"@"_qs, u"@ops"_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"k8s\u00a0pods"_qs, u"@ops @k8s pods"_qs, noDraft, u"pods"_qs, mainField)}},
        {"@ signs are dropped from a draft",
         u""_qs,
         {typeMain(u"@"_qs, u""_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"@@x"_qs, u""_qs, u"x"_qs, u""_qs, draftField)}},
        {"Return commits the draft in its query form",
         u"ps"_qs,
         {focusRequest(u"ps"_qs, noDraft, u"ps"_qs), typeMain(u"@"_qs, u""_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"#Docker"_qs, u""_qs, u"#Docker"_qs, u""_qs, draftField),
          pressReturn(u"@docker"_qs, noDraft, u""_qs, mainField)}},
        {"Return on a draft of marks and blanks changes nothing",
         u""_qs,
         {typeMain(u"@"_qs, u""_qs, u""_qs, u""_qs, draftField),
          typeDraft(u" "_qs, u""_qs, u" "_qs, u""_qs, draftField),
          pressReturn(u""_qs, u" "_qs, u""_qs, draftField),
          typeDraft(u"#"_qs, u""_qs, u"#"_qs, u""_qs, draftField),
          pressReturn(u""_qs, u"#"_qs, u""_qs, draftField)}},
        {"a first word of marks followed by text changes nothing",
         u""_qs,
         {typeMain(u"@"_qs, u""_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"ab"_qs, u""_qs, u"ab"_qs, u""_qs, draftField),
          typeDraft(u"# x"_qs, u""_qs, u"ab"_qs, u""_qs, draftField)}},
        {"emptying the draft closes it and keeps the query",
         u"@git ps"_qs,
         {typeMain(u"@"_qs, u"@git"_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"d"_qs, u"@git"_qs, u"d"_qs, u""_qs, draftField),
          typeDraft(u""_qs, u"@git"_qs, noDraft, u""_qs, mainField)}},
        {"a suggestion commits its value",
         u"@git"_qs,
         {typeMain(u"@"_qs, u"@git"_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"do"_qs, u"@git"_qs, u"do"_qs, u""_qs, draftField),
          clickSuggestion(u"docker"_qs, u"@git @docker"_qs, u""_qs)}},
        {"a filter already there is not added twice",
         u"@docker x"_qs,
         {typeMain(u"@"_qs, u"@docker"_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"DOCKER y"_qs, u"@docker y"_qs, noDraft, u"y"_qs, mainField)}},
        {"removing a pill removes its filter and focuses the field",
         u"@docker @git log"_qs,
         {focusRequest(u"@docker @git log"_qs, noDraft, u"log"_qs),
          removePill(u"docker"_qs, u"@git log"_qs, u"log"_qs), removePill(u"git"_qs, u"log"_qs, u"log"_qs)}},
        {"behind filters the text takes single spaces, a trailing blank stays",
         u"@f x"_qs,
         {focusRequest(u"@f x"_qs, noDraft, u"x"_qs),
          typeMain(u"x "_qs, u"@f x"_qs, noDraft, u"x "_qs, mainField),
          typeMain(u"x  "_qs, u"@f x"_qs, noDraft, u"x  "_qs, mainField),
          typeMain(u"x  y"_qs, u"@f x  y"_qs, noDraft, u"x y"_qs, mainField),
          typeMain(u" x y"_qs, u"@f x y"_qs, noDraft, u" x y"_qs, mainField)}},
        {"behind filters leading blanks disappear once the words change",
         u"@f"_qs,
         {typeMain(u" "_qs, u"@f"_qs, noDraft, u" "_qs, std::nullopt),
          typeMain(u" x"_qs, u"@f x"_qs, noDraft, u"x"_qs, std::nullopt)}},
        {"without filters the field keeps exactly what was typed",
         u""_qs,
         {typeMain(u"  a  b "_qs, u"  a  b "_qs, noDraft, u"  a  b "_qs, std::nullopt)}},
        {"the model's own changes of the text reach the field",
         u"@f abc"_qs,
         {focusRequest(u"@f abc"_qs, noDraft, u"abc"_qs),
          queryFromElsewhere(u"@f @g abc"_qs, noDraft, u"abc"_qs, mainField),
          queryFromElsewhere(u"hello"_qs, noDraft, u"hello"_qs, mainField)}},
        {"a focus request keeps an open draft",
         u"@f abc"_qs,
         {typeMain(u"@"_qs, u"@f"_qs, u""_qs, u""_qs, draftField),
          typeDraft(u"x"_qs, u"@f"_qs, u"x"_qs, u""_qs, draftField),
          focusRequest(u"@f"_qs, u"x"_qs, u""_qs)}},
    };
}

struct EditRun {
    Sequence sequence;
    FakeModel::Notice notice;
};

void PrintTo(const EditRun& r, std::ostream* out) {
    *out << r.sequence.name << (r.notice == FakeModel::Notice::duringCall ? " (notice during call)" : "");
}

// Doubles the list: each sequence appears once per notice timing, next to its twin, so a failure
// in only one of them points to the timing.
std::vector<EditRun> runs() {
    std::vector<EditRun> out;
    for (const Sequence& s : sequences())
        for (const auto notice : {FakeModel::Notice::duringCall, FakeModel::Notice::afterCall})
            out.push_back({s, notice});
    return out;
}

class SearchFieldEditorTest : public ::testing::TestWithParam<EditRun> {};

// Model and editor are created anew for each run, and the editor is declared second so that it is
// destroyed before the model it refers to.
TEST_P(SearchFieldEditorTest, FollowsTheEdits) {
    const EditRun& run = GetParam();
    FakeModel model(run.sequence.initialQuery, run.notice);
    SearchFieldEditor editor(model);
    // Attached before the first step; otherwise changes made by the steps would never reach the
    // editor.
    model.attach(&editor);
    for (const Step& step : run.sequence.steps) {
        // Adds the step's description to failures in this round of the loop; without it a failure
        // would not tell which step it belongs to.
        SCOPED_TRACE(step.what);
        step.act(editor, model);
        // Must come before the checks: with the afterCall timing the editor hears of the change
        // only here. With duringCall nothing is pending and the call has no effect.
        model.deliverPendingNotice();
        // EXPECT lets the remaining checks and steps run on after a failure, so one run shows how
        // far a wrong state spreads.
        EXPECT_EQ(model.query(), step.query);
        EXPECT_EQ(editor.state().filterDraft, step.filterDraft);
        EXPECT_EQ(editor.state().searchDraft, step.searchDraft);
        EXPECT_EQ(editor.state().focusedField, step.focus);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, SearchFieldEditorTest, ::testing::ValuesIn(runs()));

// The model is never attached to the editor here, so the editor gets no change notices and the
// count reflects its own calls alone.
TEST(SearchFieldEditorRulesTest, EmptyingTheDraftNeverTouchesTheQuery) {
    FakeModel model(u"@git ps"_qs, FakeModel::Notice::duringCall);
    SearchFieldEditor editor(model);
    editor.updateMainSearchText(u"@"_qs);
    // Taken after the @, because opening the draft already rewrites the query to drop "ps".
    const int updates = model.updates();
    editor.updateFilterDraft(u""_qs);
    editor.commitDraft(); // no draft any more: nothing to commit
    // Comparing counts is stricter than comparing queries: writing back the same text would fail
    // too.
    EXPECT_EQ(model.updates(), updates);
}

// Both functions work from a state and a query alone, so no model or editor is needed.
TEST(SearchFieldEditorRulesTest, PillsAndPlaceholderFollowTheQueryAndDraft) {
    SearchFieldState state;
    EXPECT_EQ(filterPills(state, u"@docker @git log"_qs), (QStringList{u"docker"_qs, u"git"_qs}));
    // Only filters at the start of the query become pills; one that follows free text stays part
    // of the text.
    EXPECT_EQ(filterPills(state, u"log @docker"_qs), QStringList{});
    EXPECT_EQ(searchFieldPlaceholder(state, u""_qs), u"Search, or filter with @tag command"_qs);
    // The wording depends on the query: with a filter in front it speaks of searching within
    // filters.
    EXPECT_EQ(searchFieldPlaceholder(state, u"@docker"_qs), u"Search within filters"_qs);
    // An empty draft already counts as open, as it does right after typing an @.
    state.filterDraft = u""_qs;
    // While a draft is open only the draft pill stands before the text.
    EXPECT_EQ(filterPills(state, u"@docker @git log"_qs), QStringList{});
    // Text in the field leaves no room for a placeholder; the empty draft from above is still open
    // at this point.
    state.searchDraft = u"log"_qs;
    EXPECT_EQ(searchFieldPlaceholder(state, u"@docker log"_qs), std::nullopt);
}

} // namespace
