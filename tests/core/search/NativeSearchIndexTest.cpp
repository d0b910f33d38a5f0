/*
 * Tests an in-memory search index built from hand-made entries, checking what it files and what
 * each lookup gives back. Most tests build entries with a small helper, construct the index in one
 * go or insert one by one, and turn slots and postings back into IDs and kinds so that
 * expectations stay readable. Slots are the link throughout: exact-key lists, filter sets,
 * postings and n-grams lead to slots, and the index turns a slot into its entry's ID. The later
 * tests compare whole indexes: a copy against its original, and a bulk build against
 * entry-by-entry insertion. Postings and their kind numbers have meaning only with the index that
 * holds them, so the helpers take that index along.
 */
#include "core/search/private/NativeSearchIndex.h"

#include "QtPrinters.h"
#include "RandomText.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace tavrine;

namespace {

// The source path is derived from the ID, so entries with different IDs also differ in path: "A"
// gets "A.md". Everything else keeps its default until a test sets it.
TavrineItem entry(const QString& id, const QString& name) {
    TavrineItem item;
    item.id = id;
    item.name = name;
    item.sourcePath = id + u".md"_qs;
    return item;
}

// Keeps the order in which the set visits its slots. The tests compare against ordered lists, so
// they check that order as well as the members.
QStringList ids(const NativeSearchIndex& index, const ItemSlotSet& set) {
    QStringList out;
    set.forEach([&](ItemSlot slot) { out.append(index.itemID(slot)); });
    return out;
}

// A null list and an empty one both come out as an empty QStringList. A test that has to tell a
// key never filed from a key whose entries are gone must look at the pointer itself.
QStringList ids(const NativeSearchIndex& index, const SlotList* list) {
    QStringList out;
    if (list)
        for (const ItemSlot slot : *list)
            out.append(index.itemID(slot));
    return out;
}

// Resolves each posting's kind through the index, because the posting carries only a number. The
// pairs can then be compared between indexes that number their kinds differently.
std::vector<std::pair<QString, PostingKind>> postings(const NativeSearchIndex& index, const QString& token) {
    std::vector<std::pair<QString, PostingKind>> out;
    for (const IndexPosting& posting : index.tokenPostings(token))
        out.emplace_back(index.itemID(posting.item()), index.kind(posting));
    return out;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The function therefore
// goes on after a mismatch, and the empty check keeps front() from being called on an empty list;
// a default kind is returned instead.
PostingKind onlyPosting(const NativeSearchIndex& index, const QString& token) {
    const auto list = index.tokenPostings(token);
    EXPECT_EQ(list.size(), 1u) << token.toStdString();
    return list.empty() ? PostingKind{} : index.kind(list.front());
}

// The records are compared as a vector, so their order is part of what is checked, along with
// field, text and weight.
TEST(SearchDocumentTest, RecordsInOrderWithWeightsAndBlankOnesDropped) {
    TavrineItem item = entry(u"A"_qs, u"Deploy"_qs);
    item.type = TavrineItemType::bug;
    item.aliases = {u"ship"_qs};
    item.display = TavrineDisplay{u"Label"_qs, {}, {}, {}, {}};
    item.bugID = u"ab-1"_qs;
    item.description = u"desc"_qs;
    item.tags = {u"git"_qs, u"docker"_qs};
    item.topics = {u"Dev"_qs, u"Tools"_qs};
    // The last part of the command is only whitespace, as is the script language below. Neither
    // has a row in the expected list, so blank text yields no record at all.
    item.commands = {{u"c"_qs, u"push"_qs, u"git push"_qs, u" \n "_qs}};
    item.scriptLanguage = u"  "_qs;
    const SearchDocument document(item, QueryNormalizer());
    std::vector<std::tuple<SearchField, QString, double>> records;
    for (const SearchFieldRecord& record : document.fields) {
        EXPECT_EQ(record.itemID, u"A"_qs);
        records.emplace_back(record.field, record.text, record.weight);
    }
    // One bug ID gives four records: "ab-1" as written at 360, then the derived spellings "AB-1",
    // "AB1" and "AB 1" at 330. The display label is filed as an alias but weighs 250 against 280
    // for a real one. Tags are joined into one record with "@" before each, topics into one with "
    // / " between them.
    const std::vector<std::tuple<SearchField, QString, double>> expected{
        {SearchField::name, u"Deploy"_qs, 300},       {SearchField::alias, u"ship"_qs, 280},
        {SearchField::alias, u"Label"_qs, 250},       {SearchField::bugID, u"ab-1"_qs, 360},
        {SearchField::bugID, u"AB-1"_qs, 330},        {SearchField::bugID, u"AB1"_qs, 330},
        {SearchField::bugID, u"AB 1"_qs, 330},        {SearchField::description, u"desc"_qs, 240},
        {SearchField::tags, u"@git @docker"_qs, 190}, {SearchField::topics, u"Dev / Tools"_qs, 170},
        {SearchField::commandName, u"push"_qs, 280},  {SearchField::commandBody, u"git push"_qs, 275}};
    EXPECT_EQ(records, expected);
}

// The lookups pass keys that are already normalized, while the entry's own texts carry spaces and
// capitals. The folding shown here happens when the entry is filed.
TEST(NativeSearchIndexTest, ExactKeysAreTrimmedAndLowerCased) {
    TavrineItem deploy = entry(u"A"_qs, u" Deploy App "_qs);
    deploy.aliases = {u" Ship "_qs};
    deploy.display = TavrineDisplay{u"Rocket"_qs, {}, {}, {}, {}};
    // Found below as "ABC123": the key for a bug ID is upper-cased and loses both the hyphen and
    // the space.
    deploy.bugID = u"abc-12 3"_qs;
    deploy.tags = {u"Git"_qs};
    // The topic "git" and the tag "Git" fold to one key in the list that tags and topics share.
    // The entry must still appear there once, not twice.
    deploy.topics = {u"git"_qs, u"Ops"_qs};
    const NativeSearchIndex index({deploy, entry(u"B"_qs, QString())}, QueryNormalizer());
    EXPECT_EQ(ids(index, index.exactNames(u"deploy app"_qs)), QStringList{u"A"_qs});
    EXPECT_EQ(ids(index, index.exactNames(QString())), QStringList{u"B"_qs});
    EXPECT_EQ(ids(index, index.exactAliases(u"ship"_qs)), QStringList{u"A"_qs});
    EXPECT_EQ(ids(index, index.exactAliases(u"rocket"_qs)), QStringList{u"A"_qs});
    EXPECT_EQ(ids(index, index.exactBugIDs(u"ABC123"_qs)), QStringList{u"A"_qs});
    EXPECT_EQ(ids(index, index.tagTopicIDs(u"git"_qs)), QStringList{u"A"_qs});
    EXPECT_EQ(ids(index, index.tagTopicIDs(u"ops"_qs)), QStringList{u"A"_qs});
    // A key that was never filed gives a null pointer, unlike a key whose entries were removed,
    // which keeps an empty list.
    EXPECT_EQ(index.exactNames(u"nothing"_qs), nullptr);
    EXPECT_EQ(index.count(), 2);
}

// Names are not kept as keys but told apart by the entries' own names: a name is found under its
// key however it is spelled (case beyond ASCII, composed or not, spaces around it), and only there.
TEST(NativeSearchIndexTest, NamesAreFoundUnderTheirKeysWhateverTheirSpelling) {
    struct Case {
        const char* what;
        QString key;
        QStringList expected;
    };
    // The first three names are one word spelled three ways: composed with a capital, decomposed
    // with spaces around it, and composed with the rest in capitals. All three must end up under
    // the composed lower-case key.
    const NativeSearchIndex index({entry(u"A"_qs, u"\u00c9cole"_qs), entry(u"B"_qs, u" e\u0301cole "_qs),
                                   entry(u"C"_qs, u"\u00e9COLE"_qs), entry(u"D"_qs, u"ecole"_qs),
                                   entry(u"E"_qs, u"\u0394\u0395\u039b\u03a4\u0391"_qs),
                                   entry(u"F"_qs, u"Stra\u00dfe"_qs)},
                                  QueryNormalizer());
    // The last row shows that the key itself is not normalized by the lookup: a decomposed key
    // finds nothing, even though entry B was written that way. Callers have to pass a composed,
    // lower-cased key. The sharp s is lower-cased but not expanded, so "strasse" does not reach
    // "Straße".
    const Case cases[] = {
        {"composed, any case", u"\u00e9cole"_qs, {u"A"_qs, u"B"_qs, u"C"_qs}},
        {"without the accent", u"ecole"_qs, {u"D"_qs}},
        {"Greek lower-cased", u"\u03b4\u03b5\u03bb\u03c4\u03b1"_qs, {u"E"_qs}},
        {"sharp s as written", u"stra\u00dfe"_qs, {u"F"_qs}},
        {"sharp s spelled out", u"strasse"_qs, {}},
        {"decomposed key", u"e\u0301cole"_qs, {}},
    };
    // The label is printed on failure, since the keys alone can look alike: the composed and
    // decomposed forms are drawn the same.
    for (const Case& c : cases)
        EXPECT_EQ(ids(index, index.exactNames(c.key)), c.expected) << c.what;
}

// Entries sharing a name keep it when the one filed first goes, and the name comes back with an entry.
TEST(NativeSearchIndexTest, ANameOutlivesTheEntryThatFiledItFirst) {
    NativeSearchIndex index({entry(u"A"_qs, u"Deploy"_qs), entry(u"B"_qs, u"deploy"_qs)}, QueryNormalizer());
    // A was the first to file "deploy", so this is the case where the key could be lost while B
    // still needs it.
    index.remove(u"A"_qs);
    EXPECT_EQ(ids(index, index.exactNames(u"deploy"_qs)), QStringList{u"B"_qs});
    index.remove(u"B"_qs);
    EXPECT_TRUE(ids(index, index.exactNames(u"deploy"_qs)).isEmpty());
    // Another name is filed before A returns, so that "deploy" has to be found again in an index
    // that has changed since, and "rollout" must not be disturbed by it.
    index.insert(entry(u"C"_qs, u"Rollout"_qs), QueryNormalizer());
    // The name comes back in capitals, which still belongs under the same lower-case key.
    index.insert(entry(u"A"_qs, u"DEPLOY"_qs), QueryNormalizer());
    EXPECT_EQ(ids(index, index.exactNames(u"deploy"_qs)), QStringList{u"A"_qs});
    EXPECT_EQ(ids(index, index.exactNames(u"rollout"_qs)), QStringList{u"C"_qs});
}

// IDs are not kept a second time either: every form of ID finds its own slot and no other.
TEST(NativeSearchIndexTest, EveryFormOfIDFindsItsSlot) {
    const QString upper = u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_qs;
    // The upper- and lower-case forms of one UUID are two separate IDs here, each with its own
    // entry. The others cover plain text, characters outside Latin, and an accented letter.
    const QStringList forms{upper, upper.toLower(), u"note-1"_qs, u"\u65e5\u672c"_qs, u"caf\u00e9"_qs};
    std::vector<TavrineItem> items;
    for (const QString& id : forms)
        items.push_back(entry(id, u"Name "_qs + id));
    const NativeSearchIndex index(items, QueryNormalizer());
    for (const QString& id : forms) {
        const std::optional<ItemSlot> slot = index.slot(id);
        // ASSERT stops the test here when the ID is missing, because the next line dereferences
        // the optional.
        ASSERT_TRUE(slot) << id.toStdString();
        EXPECT_EQ(index.itemID(*slot), id);
        EXPECT_EQ(index.item(id)->name, u"Name "_qs + id);
    }
    // Differs from a stored ID only in its last digit, so a match on a leading part would be
    // caught.
    EXPECT_FALSE(index.slot(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1"_qs));
    // IDs are compared with case: "note-1" is stored, "NOTE-1" is not.
    EXPECT_FALSE(index.slot(u"NOTE-1"_qs));
}

// A token found in several fields of one entry gives one posting. Its kind names the field with
// the highest weight, and its bit set records every field that holds the token.
TEST(NativeSearchIndexTest, EachTokenKeepsItsStrongestEarliestField) {
    TavrineItem item = entry(u"A"_qs, u"deploy"_qs);
    item.description = u"deploy release"_qs;
    item.aliases = {u"rollout"_qs};
    // "rollout" is now both an alias and a command name, and both fields weigh 280. The tie is
    // settled by order, so the alias, recorded first, is expected below.
    item.commands = {{u"c"_qs, u"rollout"_qs, u"kubectl"_qs, QString()}};
    item.type = TavrineItemType::command;
    TavrineItem bug = entry(u"B"_qs, u"x"_qs);
    bug.type = TavrineItemType::bug;
    bug.description = u"crash"_qs;
    TavrineItem note = entry(u"C"_qs, u"y"_qs);
    note.type = TavrineItemType::note;
    note.description = u"crash"_qs;
    note.notes = u"journal"_qs;
    const NativeSearchIndex index({item, bug, note}, QueryNormalizer());

    // The best field and weight, and every field that holds the token.
    EXPECT_EQ(onlyPosting(index, u"deploy"_qs),
              (PostingKind{300, fieldBit(SearchField::name) | fieldBit(SearchField::description),
                           SearchField::name, true}));
    // The description of this command entry weighs 170, well under the 300 that the name gives to
    // "deploy" above.
    EXPECT_EQ(onlyPosting(index, u"release"_qs),
              (PostingKind{170, fieldBit(SearchField::description), SearchField::description, true}));
    EXPECT_EQ(onlyPosting(index, u"rollout"_qs),
              (PostingKind{280, fieldBit(SearchField::alias) | fieldBit(SearchField::commandName),
                           SearchField::alias, true}));
    // The same word in the same field of two entries, to show that the weight depends on the
    // entry's type: 240 in a bug's description, 170 in a note's. B comes first because it was
    // filed first.
    const auto crash = postings(index, u"crash"_qs);
    ASSERT_EQ(crash.size(), 2u);
    EXPECT_EQ(crash[0].first, u"B"_qs);
    EXPECT_EQ(crash[0].second.weight, 240);
    EXPECT_EQ(crash[1].first, u"C"_qs);
    EXPECT_EQ(crash[1].second.weight, 170);
    // The notes field of a note entry weighs 255, more than its own description at 170.
    EXPECT_EQ(onlyPosting(index, u"journal"_qs).weight, 255);
    EXPECT_TRUE(index.tokenPostings(u"absent"_qs).empty());
}

// The ranking reads words as they stand, so the index tells a word of the entry from a variant
// of one.
TEST(NativeSearchIndexTest, PostingsTellWordsFromTheirVariants) {
    TavrineItem item = entry(u"A"_qs, u"Tail logs"_qs);
    // "log" can come from "logs" in the name and from "log-rotate" here. The helper used below
    // expects one posting per token, so both origins must merge into one, and it is not direct
    // because neither field has "log" as a word of its own.
    item.description = u"log-rotate"_qs;
    const NativeSearchIndex index({item}, QueryNormalizer());
    // "log-rotate" counts as a word as it stands, while its part "rotate" is only a variant.
    const struct {
        const char16_t* token;
        bool direct;
    } rows[] = {{u"logs", true}, {u"log", false}, {u"log-rotate", true}, {u"rotate", false}};
    for (const auto& row : rows)
        EXPECT_EQ(onlyPosting(index, QString::fromUtf16(row.token)).direct, row.direct)
            << QString::fromUtf16(row.token).toStdString();
}

TEST(NativeSearchIndexTest, PrefixPostingsFollowTheirTokens) {
    // Thirty characters, longer than the longest prefix that is served, so the upper limit can be
    // tested from both sides.
    const QString longToken = QString(30, u'a');
    const NativeSearchIndex index({entry(u"A"_qs, u"deploy "_qs + longToken), entry(u"B"_qs, u"dev"_qs)},
                                  QueryNormalizer());
    // Gathers the entry behind each visited posting, in visiting order. An entry would be listed
    // twice if two of its tokens had the prefix.
    const auto prefixed = [&](const QString& prefix) {
        QStringList out;
        index.forEachPrefixPosting(
            prefix, [&](const IndexPosting& posting) { out.append(index.itemID(posting.item())); });
        return out;
    };
    EXPECT_EQ(prefixed(u"de"_qs), (QStringList{u"A"_qs, u"B"_qs}));
    EXPECT_EQ(prefixed(u"dep"_qs), QStringList{u"A"_qs});
    // A whole token counts as a prefix of itself.
    EXPECT_EQ(prefixed(u"deploy"_qs), QStringList{u"A"_qs});
    EXPECT_EQ(prefixed(u"dev"_qs), QStringList{u"B"_qs});
    // One character is below the shortest prefix, so nothing is visited although both entries have
    // words starting with "d".
    EXPECT_TRUE(prefixed(u"d"_qs).isEmpty());
    // Twenty-four characters is the longest prefix that finds anything; at 25 the result is empty.
    // The full 30-character token is still found by the exact lookup below, so only prefix search
    // is limited.
    EXPECT_EQ(prefixed(QString(24, u'a')), QStringList{u"A"_qs});
    EXPECT_TRUE(prefixed(QString(25, u'a')).isEmpty());
    EXPECT_EQ(index.tokenPostings(longToken).size(), 1u);
}

TEST(NativeSearchIndexTest, PrefixesAndNgrams) {
    // Lengths 2 to 24 give 23 prefixes, however much longer the token is.
    EXPECT_EQ(NativeSearchIndex::prefixes(QString(30, u'x')).size(), 23);
    EXPECT_EQ(NativeSearchIndex::prefixes(u"ab"), QStringList{u"ab"_qs});
    EXPECT_TRUE(NativeSearchIndex::prefixes(u"a").isEmpty());
    // The emoji takes two UTF-16 units but counts as one character. Cutting by units would give a
    // prefix ending in half a surrogate pair; here the shortest prefix is "x" with the whole
    // emoji.
    EXPECT_EQ(NativeSearchIndex::prefixes(u"x\U0001F600y"),
              (QStringList{u"x\U0001F600"_qs, u"x\U0001F600y"_qs}));
    // At each start the window of three comes first, then the window of four if it still fits. For
    // "abcde" that is abc and abcd, bcd and bcde, then cde alone.
    EXPECT_EQ(NativeSearchIndex::ngramsIn(u"abcde"),
              (QStringList{u"abc"_qs, u"abcd"_qs, u"bcd"_qs, u"bcde"_qs, u"cde"_qs}));
    EXPECT_EQ(NativeSearchIndex::ngramsIn(u"abcd"), (QStringList{u"abc"_qs, u"abcd"_qs, u"bcd"_qs}));
    // A token of three characters gives no n-grams, not even itself; four is the least.
    EXPECT_TRUE(NativeSearchIndex::ngramsIn(u"abc").isEmpty());
    // Text is split into words before the windows are cut. "ls" and "abc" are too short to add
    // anything, so only the three windows of "abcd" remain, and no window spans a space.
    EXPECT_EQ(NativeSearchIndex::ngramsFor(u"ls abc abcd"), (QStringList{u"abc"_qs, u"abcd"_qs, u"bcd"_qs}));
    // Windows are characters: a decomposed accent stays inside its window.
    EXPECT_EQ(NativeSearchIndex::ngramsIn(u"e\u0301tat"),
              (QStringList{u"e\u0301ta"_qs, u"e\u0301tat"_qs, u"tat"_qs}));
}

TEST(NativeSearchIndexTest, NgramPostingsHoldEntriesOfTokensOfFourOrMore) {
    // "abc" stands beside a longer word so that its absence from the n-grams can be checked. The
    // third entry has five characters without spaces, to show that windows are cut in such text
    // too.
    const NativeSearchIndex index({entry(u"A"_qs, u"deploy abc"_qs), entry(u"B"_qs, u"redeploy"_qs),
                                   entry(u"C"_qs, u"\U0001F600 \u65e5\u672c\u8a9e\u6587\u5b57"_qs)},
                                  QueryNormalizer());
    // Lists the slots in stored order, so the expectations below also check that entries come in
    // the order they were filed.
    const auto ngram = [&](const QString& key) {
        QStringList out;
        for (const ItemSlot slot : index.ngramPostings(key))
            out.append(index.itemID(slot));
        return out;
    };
    EXPECT_EQ(ngram(u"plo"_qs), (QStringList{u"A"_qs, u"B"_qs}));
    EXPECT_EQ(ngram(u"depl"_qs), (QStringList{u"A"_qs, u"B"_qs}));
    EXPECT_EQ(ngram(u"rede"_qs), QStringList{u"B"_qs});
    // Entry A has "abc" as a word, but words under four characters file no n-grams.
    EXPECT_TRUE(ngram(u"abc"_qs).isEmpty());
    // The window of four that starts at the second character of the five.
    EXPECT_EQ(ngram(u"\u672c\u8a9e\u6587\u5b57"_qs), QStringList{u"C"_qs});
}

TEST(NativeSearchIndexTest, FiltersCombineAsAnd) {
    TavrineItem a = entry(u"A"_qs, u"a"_qs);
    a.tags = {u"git"_qs, u"docker"_qs};
    TavrineItem b = entry(u"B"_qs, u"b"_qs);
    b.tags = {u"git"_qs};
    TavrineItem c = entry(u"C"_qs, u"c"_qs);
    // Only a topic, where A has "docker" as a tag. Filters draw on both, so C must match as well.
    c.topics = {u"Docker"_qs};
    const NativeSearchIndex index({a, b, c}, QueryNormalizer());
    // Filter keys are trimmed and lower-cased by the call itself, unlike the keys given to the
    // exact lookups. Both A and B have "git", but only A also has "docker".
    EXPECT_EQ(ids(index, index.itemIDs({u"Git"_qs, u" docker"_qs})), QStringList{u"A"_qs});
    EXPECT_EQ(ids(index, index.itemIDs({u"docker"_qs})), (QStringList{u"A"_qs, u"C"_qs}));
    EXPECT_TRUE(index.itemIDs({u"prod"_qs}).isEmpty());
    // One unknown key empties the result even beside a known one; it is not skipped.
    EXPECT_TRUE(index.itemIDs({u"git"_qs, u"prod"_qs}).isEmpty());
    // No filters means no restriction, so every live entry is returned.
    EXPECT_EQ(ids(index, index.itemIDs({})), (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
    EXPECT_TRUE(NativeSearchIndex().itemIDs({u"git"_qs}).isEmpty());
}

TEST(NativeSearchIndexTest, RemoveEmptiesLiveSetsButKeepsKeysAndPostings) {
    TavrineItem a = entry(u"A"_qs, u"Deploy"_qs);
    a.tags = {u"git"_qs};
    NativeSearchIndex index({a, entry(u"B"_qs, u"Build"_qs)}, QueryNormalizer());

    // Removing an unknown ID is tried on a copy, which leaves the first index as the reference to
    // compare with.
    NativeSearchIndex unchanged = index;
    unchanged.remove(u"missing"_qs);
    EXPECT_EQ(unchanged.count(), 2);
    EXPECT_EQ(unchanged.allIDs(), index.allIDs());

    index.remove(u"A"_qs);
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(index.item(u"A"_qs), nullptr);
    EXPECT_FALSE(index.document(u"A"_qs));
    // The key outlives its last entry: the list is empty but not null. ASSERT is needed because
    // the next line dereferences the pointer.
    ASSERT_NE(index.tagTopicIDs(u"git"_qs), nullptr);
    EXPECT_TRUE(index.tagTopicIDs(u"git"_qs)->empty());
    EXPECT_TRUE(index.itemIDs({u"git"_qs}).isEmpty());
    EXPECT_TRUE(index.exactNames(u"deploy"_qs)->empty());
    // The posting of the removed entry is still there. Whoever reads postings has to check that
    // the slot is live before using it.
    EXPECT_EQ(index.tokenPostings(u"deploy"_qs).size(), 1u);
    EXPECT_EQ(ids(index, index.itemIDs({})), QStringList{u"B"_qs});
}

TEST(NativeSearchIndexTest, ReinsertingAnIdRevivesItsOldPostingsBesideTheNewOnes) {
    NativeSearchIndex index({entry(u"A"_qs, u"Deploy"_qs)}, QueryNormalizer());
    // Removal followed by insertion under the same ID brings the same slot back into use, this
    // time with a different name.
    index.remove(u"A"_qs);
    index.insert(entry(u"A"_qs, u"Rollout"_qs), QueryNormalizer());
    EXPECT_EQ(index.item(u"A"_qs)->name, u"Rollout"_qs);
    EXPECT_EQ(index.exactNames(u"rollout"_qs)->size(), 1u);
    // Exact names follow the entry's present name, so the old one no longer matches, in contrast
    // to the old posting checked below.
    EXPECT_TRUE(index.exactNames(u"deploy"_qs)->empty());
    // Postings only grow: the old token still leads to the entry's slot, which is live again.
    EXPECT_EQ(postings(index, u"deploy"_qs).front().first, u"A"_qs);
    EXPECT_EQ(postings(index, u"rollout"_qs).front().first, u"A"_qs);
    EXPECT_EQ(index.count(), 1);
}

TEST(NativeSearchIndexTest, InsertOneByOneEqualsBuildingAtOnce) {
    std::vector<TavrineItem> items;
    for (int i = 0; i < 40; ++i) {
        // The number is padded to three digits, so entry 7 is "ID-007" with the name "entry 49
        // deploy".
        TavrineItem item = entry(u"ID-%1"_qs.arg(i, 3, 10, QChar(u'0')), u"entry %1 deploy"_qs.arg(i * 7));
        // Mixes words shared by all entries, words shared by every fifth, an accent, an emoji and
        // a hyphenated word with a plural, so that variants such as "log" are compared too.
        item.description = u"words w%1 shared caf\u00e9 \U0001F600 logs-dir"_qs.arg(i % 5);
        item.tags = {u"t%1"_qs.arg(i % 3)};
        items.push_back(item);
    }
    const NativeSearchIndex built(items, QueryNormalizer());
    NativeSearchIndex incremental;
    // Inserting in list order gives each entry the slot it has in the build, which the comparisons
    // of sets and n-gram slots below depend on.
    for (const TavrineItem& item : items)
        incremental.insert(item, QueryNormalizer());
    EXPECT_EQ(built.tokenCount(), incremental.tokenCount());
    // Kinds compared by what they stand for: a build numbers them by use.
    for (const QString& token :
         {u"deploy"_qs, u"w3"_qs, u"shared"_qs, u"caf\u00e9"_qs, u"log"_qs, u"entry"_qs})
        EXPECT_EQ(postings(built, token), postings(incremental, token)) << token.toStdString();
    EXPECT_EQ(built.itemIDs({u"t1"_qs}), incremental.itemIDs({u"t1"_qs}));
    const auto ngramA = built.ngramPostings(u"ploy"_qs);
    const auto ngramB = incremental.ngramPostings(u"ploy"_qs);
    // The form with both end iterators also fails when the lengths differ, without reading past
    // the shorter range.
    EXPECT_TRUE(std::equal(ngramA.begin(), ngramA.end(), ngramB.begin(), ngramB.end()));
}

TEST(NativeSearchIndexTest, FuzzyTokensByLengthAndInitial) {
    const NativeSearchIndex index({entry(u"A"_qs, u"deploy delay dev \u00e9t\u00e9s"_qs)}, QueryNormalizer());
    // Passes one length as both lower and upper bound to look into a single bucket. The callback
    // accepts every value it is offered, so nothing is filtered beyond length and initial.
    const auto bucket = [&](qsizetype length, const QString& initial) {
        QStringList out;
        index.forEachFuzzyToken(
            length, length, initial, [](std::uint64_t) { return true; },
            [&](QStringView token, qsizetype) { out.append(token.toString()); });
        return out;
    };
    EXPECT_EQ(bucket(6, u"d"_qs), QStringList{u"deploy"_qs});
    EXPECT_EQ(bucket(5, u"d"_qs), QStringList{u"delay"_qs});
    EXPECT_EQ(bucket(3, u"d"_qs), QStringList{u"dev"_qs});
    // The initial keeps its accent, and the length counts characters.
    EXPECT_EQ(bucket(4, u"\u00e9"_qs), QStringList{u"\u00e9t\u00e9s"_qs});
    // The entry never contains this word. It is the variant of "étés" without its final s, so
    // fuzzy lookup offers variants as well as written words.
    EXPECT_EQ(bucket(3, u"\u00e9"_qs), QStringList{u"\u00e9t\u00e9"_qs});
    EXPECT_TRUE(bucket(6, u"x"_qs).isEmpty());
}

TEST(NativeSearchIndexTest, CopiesAreIndependent) {
    NativeSearchIndex original({entry(u"A"_qs, u"Deploy"_qs)}, QueryNormalizer());
    const NativeSearchIndex snapshot = original;
    // The original then gains a posting for "deploy" and loses an entry, so the snapshot would
    // show any storage that was still shared while being changed.
    original.insert(entry(u"B"_qs, u"Deploy again"_qs), QueryNormalizer());
    original.remove(u"A"_qs);
    EXPECT_EQ(snapshot.count(), 1);
    EXPECT_NE(snapshot.item(u"A"_qs), nullptr);
    EXPECT_EQ(snapshot.tokenPostings(u"deploy"_qs).size(), 1u);
    EXPECT_EQ(snapshot.tokenPostings(u"again"_qs).size(), 0u);
    // Two postings although only B is live: A's stays behind after its removal.
    EXPECT_EQ(original.tokenPostings(u"deploy"_qs).size(), 2u);
}

// A copy and its original each number the kinds new to them, so one number can stand for different
// kinds in each; each must read its postings as an index built afresh with the same entries would.
TEST(NativeSearchIndexTest, KindsFiledAfterACopyAreReadByTheIndexThatFiledThem) {
    const TavrineItem first = entry(u"A"_qs, u"Deploy"_qs);
    // The copy meets "rollout" in a description, the original meets it in a tag. Each has to
    // number a kind that did not exist when the copy was made.
    TavrineItem inCopy = entry(u"B"_qs, u"Deploy"_qs);
    inCopy.description = u"deploy rollout"_qs;
    TavrineItem inOriginal = entry(u"C"_qs, u"Deploy"_qs);
    inOriginal.tags = {u"deploy"_qs, u"rollout"_qs};

    NativeSearchIndex original({first}, QueryNormalizer());
    NativeSearchIndex copy = original;
    copy.insert(inCopy, QueryNormalizer());
    original.insert(inOriginal, QueryNormalizer());
    // Built from the same entries in the same order, these give the expected slots and kinds
    // without any copying involved.
    const NativeSearchIndex copyAfresh({first, inCopy}, QueryNormalizer());
    const NativeSearchIndex originalAfresh({first, inOriginal}, QueryNormalizer());

    for (const QString& token : {u"deploy"_qs, u"rollout"_qs}) {
        EXPECT_EQ(postings(copy, token), postings(copyAfresh, token)) << token.toStdString();
        EXPECT_EQ(postings(original, token), postings(originalAfresh, token)) << token.toStdString();
    }
    // The case this guards against: the same number for different kinds.
    const IndexPosting inCopyRollout = copy.tokenPostings(u"rollout"_qs).front();
    const IndexPosting inOriginalRollout = original.tokenPostings(u"rollout"_qs).front();
    EXPECT_EQ(inCopyRollout.kind(), inOriginalRollout.kind());
    // The equal numbers checked above stand for different kinds, so passing a posting to the wrong
    // index would give a plausible but false answer.
    EXPECT_NE(copy.kind(inCopyRollout), original.kind(inOriginalRollout));
}

} // namespace

namespace {

// Everything a reader of the index can see of a few keys, to compare an index before and after.
struct Observed {
    qsizetype count = 0;
    qsizetype tokenCount = 0;
    QStringList live;
    std::vector<std::pair<QString, PostingKind>> shared;
    std::vector<ItemSlot> ngram;
    QStringList names;
    QStringList tagged;
    // Kept apart from the other names because the entry it belongs to is removed from the changed
    // copy.
    QStringList names299;

    // Compares every member, so a field added here takes part in the comparison by itself, but
    // observe() must fill it.
    friend bool operator==(const Observed&, const Observed&) = default;
};

// The values are given in the order of the struct's members. "hare" is a window inside "shared", a
// word that every entry of the large test contains.
Observed observe(const NativeSearchIndex& index) {
    return {index.count(),
            index.tokenCount(),
            ids(index, index.itemIDs({})),
            postings(index, u"shared"_qs),
            index.ngramPostings(u"hare"_qs),
            ids(index, index.exactNames(u"entry 7"_qs)),
            ids(index, index.itemIDs({u"t1"_qs})),
            ids(index, index.exactNames(u"entry 299"_qs))};
}

TEST(NativeSearchIndexTest, ChangesToACopyLeaveALargeOriginalAsItWas) {
    // Enough entries and tokens to fill several chunks and every shard.
    std::vector<TavrineItem> items;
    // Each entry adds a word of its own, while "shared", the nine "w" words and the three tags are
    // spread over many entries. This gives both many short posting lists and a few long ones.
    for (int i = 0; i < 700; ++i) {
        TavrineItem item = entry(u"ID-%1"_qs.arg(i), u"Entry %1"_qs.arg(i));
        item.description = u"shared word%1 w%2"_qs.arg(i).arg(i % 9);
        item.tags = {u"t%1"_qs.arg(i % 3)};
        items.push_back(item);
    }
    const NativeSearchIndex original(items, QueryNormalizer());
    const Observed before = observe(original);
    ASSERT_EQ(before.shared.size(), 700u);

    NativeSearchIndex changed = original;
    // Takes the name of ID-7 on purpose. Once ID-7 is removed below, the key "entry 7" must lead
    // to this entry alone.
    TavrineItem fresh = entry(u"ID-new"_qs, u"Entry 7"_qs);
    fresh.description = u"shared novelword"_qs;
    fresh.tags = {u"t1"_qs};
    changed.insert(fresh, QueryNormalizer());
    changed.remove(u"ID-299"_qs);
    changed.remove(u"ID-7"_qs);
    // This ID is still live, so the insertion replaces the entry with an equal one. The count
    // stays the same, but its postings are added again.
    changed.insert(items[5], QueryNormalizer());

    EXPECT_EQ(observe(original), before);
    const Observed after = observe(changed);
    // 700 entries, one added and two removed, make 699. The replaced one changes nothing.
    EXPECT_EQ(after.count, 699);
    // 700 postings, one from the new entry and one from the replaced entry make 702. The two
    // removals take none away.
    EXPECT_EQ(after.shared.size(), 702u);
    EXPECT_EQ(after.names, QStringList{u"ID-new"_qs});
    EXPECT_TRUE(after.names299.isEmpty());
    // "novelword" occurs nowhere in the original, so the copy must have at least that token more.
    EXPECT_GT(after.tokenCount, before.tokenCount);
    EXPECT_EQ(original.item(u"ID-299"_qs)->name, u"Entry 299"_qs);
    EXPECT_EQ(changed.item(u"ID-299"_qs), nullptr);
}

} // namespace

namespace {

// A library large enough to be built on several threads and in more than one round: every kind of
// text, names beyond ASCII that fold and sort in several ways, and IDs that come twice.
std::vector<TavrineItem> variedLibrary(int count) {
    const QStringList pieces{u"deploy "_qs,        u"caf\u00e9 "_qs,    u"Stra\u00dfe "_qs, u"\u00fcber-"_qs,
                             u"\u0130stanbul "_qs, u"\u6771\u4eac "_qs, u"\U0001F600 "_qs,  u"log_dir "_qs,
                             u"na\u0308ive "_qs,   u"git push "_qs,     u"ABC-12 "_qs,      u"x"_qs,
                             u"\u00c9T\u00c9 "_qs, u"kube"_qs,          u"ctl "_qs,         u"--force "_qs};
    // A fixed seed, so that a failing library can be made again.
    std::mt19937 random(20261213);
    const auto text = [&](int least, int most) {
        return tavrine::testing::randomText(pieces, random, least, most);
    };
    std::vector<TavrineItem> items;
    // The many moduli let the optional fields occur in varying combinations. For repeated IDs, i =
    // 96 is given ID 32, which the entry at i = 32 already has.
    for (int i = 0; i < count; ++i) {
        // Every 97th entry comes back under an earlier ID.
        const int id = i % 97 == 96 ? i / 3 : i;
        TavrineItem item = entry(u"id-%1"_qs.arg(id), text(1, 4) + QString::number(i % 500));
        item.type = static_cast<TavrineItemType>(i % 5);
        item.description = text(0, 12);
        if (i % 4 == 0)
            item.aliases = {text(1, 2), text(1, 3)};
        if (i % 6 == 0)
            item.display = TavrineDisplay{text(1, 2), {}, {}, {}, {}};
        // Bug IDs repeat after 300 entries: those at 0, 300 and 600 all get "BUG-0", so one key
        // has several holders.
        if (i % 5 == 0)
            item.bugID = u"BUG-%1"_qs.arg(i % 300);
        if (i % 3 == 0)
            item.commands = {{u"c"_qs, text(1, 2), text(1, 5), text(0, 3)}};
        item.script = i % 7 == 0 ? text(3, 20) : QString();
        item.notes = text(0, 30);
        item.tags = {u"t%1"_qs.arg(i % 13), text(1, 1).trimmed()};
        item.topics = {u"Topic %1"_qs.arg(i % 4)};
        items.push_back(std::move(item));
    }
    return items;
}

// Gives the same result for a missing list and an empty one, so the comparison does not depend on
// whether an index keeps a key that has no entries left.
std::vector<ItemSlot> orNone(const SlotList* members) {
    return members ? std::vector<ItemSlot>(members->begin(), members->end()) : std::vector<ItemSlot>{};
}

// Everything a reader can ask the index about its entries, tokens, n-grams and keys, as lines.
// Kind numbers only with `kindNumbers`: a build numbers kinds by use, entries inserted one by one in the
// order they first come.
QStringList contents(const NativeSearchIndex& index, const std::vector<TavrineItem>& items,
                     bool kindNumbers = true) {
    QStringList out;
    // Generic over the container, so the same line format serves slot sets, slot lists and n-gram
    // holders.
    const auto line = [&](const QString& head, const auto& numbers) {
        QString text = head + u':';
        for (const auto number : numbers)
            text += u' ' + QString::number(number);
        out.append(text);
    };
    out.append(
        u"count %1 slots %2 tokens %3"_qs.arg(index.count()).arg(index.slotCount()).arg(index.tokenCount()));
    line(u"live"_qs, index.allIDs().toVector());
    line(u"fold unsure"_qs, index.foldUnsureIDs().toVector());
    const NativeSearchIndex::NameOrder names = index.nameOrder();
    // Goes over all slots, not just live ones; a slot without an entry is written with "-".
    // Neighbouring slots are compared by name order, which checks the ordering without comparing
    // every pair.
    for (ItemSlot slot = 0; slot < index.slotCount(); ++slot) {
        const TavrineItem* item = index.item(slot);
        out.append(u"slot %1 %2 %3 %4 %5 %6"_qs.arg(slot)
                       .arg(index.itemID(slot))
                       .arg(index.idOrderPrefix(slot))
                       .arg(item ? item->name + u'|' + item->notes : u"-"_qs)
                       .arg(index.entryShape(slot).present)
                       .arg(static_cast<int>(index.entryShape(slot).type)));
        // A live entry must be the same whether it is reached by slot or by ID.
        EXPECT_TRUE(item == nullptr || *item == *index.item(item->id));
        if (slot > 0)
            out.append(u"name order %1"_qs.arg(names.compare(slot - 1, slot)));
    }
    QStringList tokens;
    // The widest length range and a callback that accepts every shape make this visit all tokens.
    index.forEachTokenByShape(
        0, std::numeric_limits<qsizetype>::max(), [](std::uint64_t) { return true; },
        [&](QStringView token, const PostingList& postings) {
            tokens.append(token.toString());
            QString text = u"token "_qs + token.toString();
            for (const IndexPosting& posting : postings) {
                const PostingKind& kind = index.kind(posting);
                text += u" %1/%2:%3/%4/%5/%6"_qs.arg(posting.item())
                            .arg(kindNumbers ? posting.kind() : 0)
                            .arg(kind.weight)
                            .arg(static_cast<int>(kind.field))
                            .arg(kind.fields)
                            .arg(kind.direct);
            }
            out.append(text);
            // The token is found where the code-point order puts it.
            EXPECT_EQ(index.tokenPostings(token).size(), postings.size()) << token.toString().toStdString();
        });
    // A set, so that an n-gram occurring in many tokens is asked for once, and the lines come in
    // an order that does not depend on the index.
    std::set<QString> ngrams;
    for (const QString& token : tokens)
        for (const QString& ngram : NativeSearchIndex::ngramsIn(token))
            ngrams.insert(ngram);
    for (const QString& ngram : ngrams) {
        std::vector<std::uint32_t> holders;
        index.forEachNgramHolder(ngram, [&](std::uint32_t number) { holders.push_back(number); });
        line(u"ngram "_qs + ngram, holders);
    }
    // Plain spellings of pieces used in the library, whose texts have accents, capitals or a sharp
    // s. Only the number of tokens visited is written down.
    for (const QString& folded : {u"cafe"_qs, u"strasse"_qs, u"uber"_qs, u"ete"_qs, u"lo"_qs}) {
        qsizetype visits = 0;
        index.forEachTokenContainingFolded(folded, [&](const PostingList&) { ++visits; });
        out.append(u"folded %1 %2"_qs.arg(folded).arg(visits));
    }
    // Each key once: many entries share a tag.
    std::map<QString, const SlotList*> keys;
    // Goes through the source list and not the live entries, so the keys of an entry later
    // replaced under the same ID are asked for too. Stale members under those keys would show up
    // as a difference.
    for (const TavrineItem& item : items) {
        const ExactKeys of = exactKeys(item, QueryNormalizer());
        keys.emplace(u"name "_qs + of.name, index.exactNames(of.name));
        for (const QString& key : of.aliases)
            keys.emplace(u"alias "_qs + key, index.exactAliases(key));
        for (const QString& key : of.bugIDs)
            keys.emplace(u"bug "_qs + key, index.exactBugIDs(key));
        for (const QString& key : of.tagsAndTopics)
            keys.emplace(u"filter "_qs + key, index.tagTopicIDs(key));
    }
    for (const auto& [key, members] : keys)
        line(key, orNone(members));
    return out;
}

TEST(NativeSearchIndexTest, ALargeListBuiltOnSeveralThreadsEqualsOneInsertedEntryByEntry) {
    const std::vector<TavrineItem> items = variedLibrary(5000);
    NativeSearchIndex inserted;
    // Repeated IDs replace the earlier entry here, which is the behaviour the bulk build has to
    // match.
    for (const TavrineItem& item : items)
        inserted.insert(item, QueryNormalizer());
    // Makes sure the library does what the test needs: it is large, and some IDs repeat, so there
    // are fewer slots than items.
    ASSERT_GT(inserted.slotCount(), 4500u);
    ASSERT_LT(inserted.slotCount(), items.size());
    const QStringList expected = contents(inserted, items, false);

    // One constructor consumes its list, so it gets a copy; the original list is still needed for
    // the keys that contents() looks up.
    std::vector<TavrineItem> taken = items;
    const NativeSearchIndex copied(items, QueryNormalizer());
    const NativeSearchIndex moved(std::move(taken), QueryNormalizer());
    // Kind numbers too: a build numbers them the same way however its threads take turns.
    EXPECT_EQ(contents(copied, items), contents(moved, items));
    // Kind numbers are left out against the inserted index, since insertion numbers kinds as they
    // come.
    for (const NativeSearchIndex* built : {&copied, &moved}) {
        EXPECT_EQ(contents(*built, items, false), expected);
        // Counts the slots that differ, so a failure gives one number instead of thousands of
        // messages.
        std::size_t differing = 0;
        for (ItemSlot slot = 0; slot < inserted.slotCount(); ++slot)
            differing += built->wordPairs(slot) == inserted.wordPairs(slot) ? 0 : 1;
        EXPECT_EQ(differing, 0u);
    }
}

} // namespace
