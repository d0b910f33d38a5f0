// Query filters and filter suggestions through the model.

#include "ModelTestSupport.h"

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Checks how tags and topics become filter suggestions and how adding or removing a filter
// rewrites the query. The fixture fills the fake engine with three items before the model loads,
// since the suggestions are built from the entries during the load. The rewriting tests compare
// the query text, the search generation and the searches that reach the engine, so a superfluous
// or missing search shows up as well.
class AppModelFiltersTest : public ModelTest {
protected:
    // The three spellings of docker have to merge into one suggestion with a count of 3, while
    // git, both a tag and a topic of the same item, has to stay two.
    AppModelFiltersTest() {
        TavrineItem a = makeItem(u"a"_qs);
        a.tags = {u"Docker"_qs, u"git"_qs};
        a.topics = {u"git"_qs};
        TavrineItem b = makeItem(u"b"_qs);
        b.tags = {u"docker"_qs};
        TavrineItem c = makeItem(u"c"_qs);
        c.tags = {u"DOCKER"_qs};
        engine->setItems({a, b, c});
    }

    QStringList ids(const std::vector<SearchFilterSuggestion>& suggestions) {
        QStringList found;
        for (const SearchFilterSuggestion& suggestion : suggestions)
            found.append(suggestion.id());
        return found;
    }
};

TEST_F(AppModelFiltersTest, TheLoadOffersTheLibrarysTagsAndTopics) {
    createLoaded();
    EXPECT_EQ(ids(model->search().filterSuggestions()),
              (QStringList{u"tag:docker"_qs, u"tag:git"_qs, u"topic:git"_qs}));
    const SearchFilterSuggestion& docker = model->search().filterSuggestions().front();
    // The id is lower case, but the title keeps a spelling found in the items.
    EXPECT_EQ(docker.title, u"Docker"_qs);
    EXPECT_EQ(docker.count, 3);
    // The leading mark is ignored and case does not matter, so "@Do" finds docker; the mark alone
    // narrows nothing and gives all three.
    EXPECT_EQ(ids(model->search().filterSuggestions(u"@Do"_qs)), QStringList{u"tag:docker"_qs});
    EXPECT_EQ(model->search().filterSuggestions(u"@"_qs).size(), 3u);
}

TEST_F(AppModelFiltersTest, SuggestionsFollowTheLibrary) {
    createLoaded();
    writeEntry(library, u"Ops/k8s.md"_qs, u"Pods"_qs, u"tags: [k8s]\n"_qs);
    chooseLibrary();
    // The topic comes from the folder name Ops, and the fixture's docker and git suggestions are
    // gone once the library is imported.
    EXPECT_EQ(ids(model->search().filterSuggestions()), (QStringList{u"tag:k8s"_qs, u"topic:ops"_qs}));
}

TEST_F(AppModelFiltersTest, NoSuggestionsWhenTheEntriesCannotBeRead) {
    // Has to be armed before createLoaded, because the load is what reads the entries.
    engine->fail(u"allItems"_qs);
    createLoaded();
    EXPECT_TRUE(model->search().filterSuggestions().empty());
    EXPECT_EQ(model->statusText(), u"Indexed 3 items"_qs) << "nothing is reported";
}

// When preserved has a value, it replaces the free text of the query; std::nullopt keeps the text
// that is there.
struct RewriteCase {
    const char* name;
    const char16_t* query;
    bool adding;
    const char16_t* value;
    std::optional<QString> preserved;
    const char16_t* rewritten;
};

void PrintTo(const RewriteCase& c, std::ostream* out) {
    *out << c.name;
}

class FilterRewriteTest : public AppModelFiltersTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(FilterRewriteTest, RewritesTheQueryAndSearchesItAgain) {
    const RewriteCase& c = GetParam();
    createLoaded();
    model->search().updateQuery(QString::fromUtf16(c.query));
    idle();
    const qint64 generation = model->search().searchGeneration();
    // Remembers how many searches ran before, so that mid() below returns only those caused by the
    // rewrite.
    const qsizetype searches = engine->searches().size();
    if (c.adding)
        model->search().addFilter(QString::fromUtf16(c.value), c.preserved);
    else
        model->search().removeFilter(QString::fromUtf16(c.value));
    // Checked before idle(): the query and the generation change within the call, and only the
    // search itself comes later.
    EXPECT_EQ(model->search().query(), QString::fromUtf16(c.rewritten));
    EXPECT_EQ(model->search().searchGeneration(), generation + 1);
    idle();
    // Comparing with a list of one also proves that the rewrite does not search twice.
    EXPECT_EQ(engine->searches().mid(searches), QStringList{QString::fromUtf16(c.rewritten)});
}

// Adding "#Docker" to "ps" drops the mark, lowers the case and puts the filter first: "@docker
// ps". An empty preserved text drops "ps" from "@git ps". Adding a filter twice keeps one and
// collapses the double space. Removal ignores case but does not strip a mark, so "@docker" matches
// nothing; the unchanged query is still searched again.
INSTANTIATE_TEST_SUITE_P(
    Filters, FilterRewriteTest,
    ::testing::Values(
        RewriteCase{"add", u"ps", true, u"#Docker", std::nullopt, u"@docker ps"},
        RewriteCase{"add with the field's text", u"@git ps", true, u"docker", u""_qs, u"@git @docker"},
        RewriteCase{"add again", u"@docker  ps", true, u"docker", std::nullopt, u"@docker ps"},
        RewriteCase{"remove", u"@docker @git log", false, u"Docker", std::nullopt, u"@git log"},
        RewriteCase{"remove nothing", u"@docker log", false, u"@docker", std::nullopt, u"@docker log"}),
    [](const ::testing::TestParamInfo<RewriteCase>& tested) {
        std::string name = tested.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(AppModelFiltersTest, AFilterOfOnlyMarksAddsNothing) {
    createLoaded();
    model->search().updateQuery(u"ps"_qs);
    idle();
    const qint64 generation = model->search().searchGeneration();
    // Without marks and blanks no filter name is left, so the call must neither touch the query
    // nor start a search.
    model->search().addFilter(u" @# "_qs, std::nullopt);
    EXPECT_EQ(model->search().query(), u"ps"_qs);
    EXPECT_EQ(model->search().searchGeneration(), generation);
}

// These helpers are static, so no model is created. Splitting lowers the case before dropping
// duplicates, which turns "@Docker @docker" into one filter, and both directions tidy the blanks
// in the text.
TEST_F(AppModelFiltersTest, TheQueryHelpersSplitAndCompose) {
    const ParsedSearchQuery split = SearchSession::splitFilters(u"@Docker @docker build  image"_qs);
    EXPECT_EQ(split.filters, QStringList{u"docker"_qs});
    EXPECT_EQ(split.text, u"build image"_qs);
    EXPECT_EQ(SearchSession::composedQuery({u"docker"_qs, u"k8s"_qs}, u"  logs "_qs),
              u"@docker @k8s logs"_qs);
}

} // namespace
