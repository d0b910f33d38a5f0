/*
 * Checks how YAML text becomes a Document of Node objects, and which input is refused with a
 * YamlError. The first part compares resolvePlain, which sorts plain scalars into text and typed
 * values, with a table of examples and with regular expressions used as the reference. The rest
 * loads small documents and follows the nodes from the root, comparing pointers where aliases must
 * share a node. Large generated inputs then test the limits on merging and nesting, with cases on
 * both sides of each bound.
 */
#include "core/store/YamlReader.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QRegularExpression>

#include <string>

using namespace tavrine;
using namespace tavrine::yaml;

namespace {

// The view is measured up to the terminating null, so this suits literals without embedded nulls.
// Generated texts go to load() with their own length.
Document loadText(const char* text) {
    return load(QByteArrayView(text));
}

// Returns null both for a document without a root and for a missing key. It uses EXPECT because
// ASSERT works only in functions that return void, so the root is tested again before use.
const Node* valueOf(const Document& document, const char16_t* key) {
    EXPECT_NE(document.root(), nullptr);
    return document.root() ? document.root()->find(QStringView(key)) : nullptr;
}

// ---- Scalar resolution ----------------------------------------------------------------------

struct ResolutionCase {
    const char* yaml; // the value after "v: "
    bool isText;
};

// GoogleTest finds this by argument-dependent lookup and prints the YAML text of a failing case
// instead of the raw bytes of the struct.
void PrintTo(const ResolutionCase& c, std::ostream* out) {
    *out << '"' << c.yaml << '"';
}

class ScalarResolutionTest : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(ScalarResolutionTest, TypesPlainScalarsByYaml11AndKeepsQuotedOnesText) {
    const ResolutionCase& c = GetParam();
    // An empty case leaves "v: " without a value, which must load as a null node and not as a
    // missing key.
    const Document document = load(QByteArray("v: ") + c.yaml);
    const Node* value = valueOf(document, u"v");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->isText(), c.isText) << c.yaml;
}

// Several text cases miss a typed form by one detail. "1:60" has a base-60 part above 59, "0:30"
// starts with 0, "+.5" puts a sign before a leading dot, ".5e3" lacks the sign its exponent needs
// there, and "2024-05-1" has a one-digit day without a time. "08" is no octal number but still
// counts as typed, because the float pattern takes plain digits.
INSTANTIATE_TEST_SUITE_P(
    Values, ScalarResolutionTest,
    ::testing::Values(
        // not text
        ResolutionCase{"", false}, ResolutionCase{"~", false}, ResolutionCase{"null", false},
        ResolutionCase{"NULL", false}, ResolutionCase{"yes", false}, ResolutionCase{"No", false},
        ResolutionCase{"ON", false}, ResolutionCase{"off", false}, ResolutionCase{"True", false},
        ResolutionCase{"08", false}, ResolutionCase{"1_000", false}, ResolutionCase{"0o17", false},
        ResolutionCase{"0x_1F", false}, ResolutionCase{"-0b101", false}, ResolutionCase{"1:30", false},
        ResolutionCase{"190:20:30", false}, ResolutionCase{"1e5", false}, ResolutionCase{".5", false},
        ResolutionCase{"+1", false}, ResolutionCase{"1.", false}, ResolutionCase{"1:30.5", false},
        ResolutionCase{"-.INF", false}, ResolutionCase{".NaN", false}, ResolutionCase{"2024-05-01", false},
        ResolutionCase{"2024-5-1 10:30:00", false}, ResolutionCase{"2024-05-01t10:30:00.25 -05:00", false},
        ResolutionCase{"2024-05-01T10:30:00Z", false}, ResolutionCase{"!!int 12", false},
        ResolutionCase{"!custom x", false}, ResolutionCase{"<<", false}, ResolutionCase{"=", false},
        // text
        ResolutionCase{"'08'", true}, ResolutionCase{"\"yes\"", true}, ResolutionCase{"''", true},
        ResolutionCase{"|\n  12\n", true}, ResolutionCase{"!!str 12", true}, ResolutionCase{"! 12", true},
        ResolutionCase{"1.2.3", true}, ResolutionCase{"y", true}, ResolutionCase{"n", true},
        ResolutionCase{"-x", true}, ResolutionCase{".", true}, ResolutionCase{"0x", true},
        ResolutionCase{"0o", true}, ResolutionCase{"+.5", true}, ResolutionCase{".5e3", true},
        ResolutionCase{"1:60", true}, ResolutionCase{"0:30", true}, ResolutionCase{"yes please", true},
        ResolutionCase{"2024-05-01 x", true}, ResolutionCase{"2024-05-1", true},
        ResolutionCase{"nulls", true}, ResolutionCase{"café", true}, ResolutionCase{"١٢", true}));

// The matchers stand in for the resolver's regular expressions; they must agree on every text.
class ResolverPatterns {
public:
    ResolverPatterns() {
        // The lone bar at the end of the null pattern is an empty alternative: it makes the empty
        // text typed, so it must stay.
        const char* patterns[] = {
            R"(yes|Yes|YES|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|off|Off|OFF)",
            R"([-+]?0b[0-1_]+|[-+]?0o?[0-7_]+|[-+]?(?:0|[1-9][0-9_]*)|[-+]?0x[0-9a-fA-F_]+|[-+]?[1-9][0-9_]*(?::[0-5]?[0-9])+)",
            R"([-+]?(?:[0-9][0-9_]*)(?:\.[0-9_]*)?(?:[eE][-+]?[0-9]+)?|\.[0-9_]+(?:[eE][-+][0-9]+)?|[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+\.[0-9_]*|[-+]?\.(?:inf|Inf|INF)|\.(?:nan|NaN|NAN))",
            R"(~|null|Null|NULL|)",
            R"([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]|[0-9][0-9][0-9][0-9]-[0-9][0-9]?-[0-9][0-9]?(?:[Tt]|[ \t]+)[0-9][0-9]?:[0-9][0-9]:[0-9][0-9](?:\.[0-9]*)?(?:[ \t]*(?:Z|[-+][0-9][0-9]?(?::[0-9][0-9])?))?)",
            R"(<<)",
            R"(=)",
        };
        // The group makes both anchors hold for every alternative; without it they would bind only
        // to the first and the last. \z, unlike $, does not let a trailing newline pass.
        for (const char* pattern : patterns)
            expressions_.emplace_back(u"\\A(?:"_qs + QString::fromLatin1(pattern) + u")\\z"_qs);
    }

    // Only typed or not typed is asked, so the order of the patterns and overlaps between them do
    // not matter.
    bool typed(const QString& text) const {
        for (const QRegularExpression& expression : expressions_)
            if (expression.match(text).hasMatch())
                return true;
        return false;
    }

private:
    std::vector<QRegularExpression> expressions_;
};

TEST(ScalarResolutionTest, MatchersAgreeWithTheResolverPatterns) {
    const ResolverPatterns patterns;
    // A failed ASSERT leaves only this lambda, so the loops go on and report further texts that
    // disagree.
    const auto check = [&](const std::string& text) {
        const bool expected = patterns.typed(QString::fromLatin1(text));
        ASSERT_EQ(resolvePlain(std::string_view(text)) != ScalarType::text, expected) << '"' << text << '"';
    };
    // Every text of up to four characters over an alphabet that reaches every branch.
    const std::string alphabet = "0159_:.-+eExoTZ ";
    std::vector<std::string> level{""};
    // Each round checks all texts of one length and extends them by each of the 16 characters: 1 +
    // 16 + 256 + 4,096 + 65,536 = 69,905 texts. The last round adds none, as they would never be
    // checked.
    for (int length = 0; length <= 4; ++length) {
        std::vector<std::string> next;
        for (const std::string& text : level) {
            check(text);
            if (length < 4)
                for (const char c : alphabet)
                    next.push_back(text + c);
        }
        level = std::move(next);
    }
    // Longer texts assembled from the pieces that dates, times and numbers are made of.
    const char* pieces[] = {"2024", "-",  "05", "5",  "01",  "T",   "t", " ",     "\t", "10",
                            ":",    "30", "00", ".",  "25",  "Z",   "+", "01:00", "e",  "E",
                            "_",    "0x", "0b", "0o", "inf", "nan", "7", "59"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20240501);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // The upper bound is exclusive, so a text has one to eight pieces.
        const int count = random.bounded(1, 9);
        for (int k = 0; k < count; ++k)
            text += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
        check(text);
    }
    // Full forms and near misses that random assembly may not hit. "-.nan" for instance is text,
    // since only infinity may carry a sign. The patterns still decide what is expected.
    for (const char* text :
         {"2024-05-01", "2024-05-01 10:30:00", "2024-5-1T1:30:00.5 +01:00", "2024-05-01T10:30:00Z",
          "2024-05-01 10:30:00 -5", "2024-05-01  \t10:30:00.123\t+01:30", "190:20:30.15", "-1_2:3:45", "0b",
          "-0x", ".inf", "+.Inf", "-.nan", "1e+", "1E-5", ".1e+1"})
        check(text);
    EXPECT_EQ(resolvePlain(std::string_view("-")), ScalarType::text);
    // An Arabic-Indic digit one: a digit test that accepts all Unicode digits would wrongly make
    // it a number. This and the next line also reach the QStringView overload, which the checks
    // above do not use.
    EXPECT_EQ(resolvePlain(QStringView(u"\u0661")), ScalarType::text);
    EXPECT_EQ(resolvePlain(QStringView(u"0x1F")), ScalarType::integer);
}

// ---- Structure -------------------------------------------------------------------------------

TEST(YamlReaderTest, LoadsMappingsAndSequencesInFileOrder) {
    const Document document = loadText("b: 1\na:\n  - x\n  - [y, 2]\nc: {d: e}\nb: again\n");
    const Node* root = document.root();
    ASSERT_TRUE(root && root->isTextKeyedMapping());
    // Both entries for b are kept, so the pairs are b, a, c, b. Code that walks a mapping by index
    // meets the repeated key twice; find() settles on one.
    ASSERT_EQ(root->size(), 4u);
    EXPECT_EQ(root->key(0)->text, u"b"_qs);
    EXPECT_EQ(root->key(1)->text, u"a"_qs);
    // A repeated key: the last one counts.
    EXPECT_EQ(root->find(u"b")->text, u"again"_qs);
    const Node* list = root->find(u"a");
    ASSERT_TRUE(list->isSequence());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->children[0]->text, u"x"_qs);
    ASSERT_TRUE(list->children[1]->isSequence());
    // The element 2 is a plain integer, so it is a node that is not text.
    EXPECT_FALSE(list->children[1]->children[1]->isText());
    EXPECT_EQ(root->find(u"c")->find(u"d")->text, u"e"_qs);
    EXPECT_EQ(root->find(u"missing"), nullptr);
}

TEST(YamlReaderTest, MappingsWithNonTextKeysAreMarked) {
    // One key that is not text is enough: the last case has a quoted "1" beside a null key.
    for (const char* text : {"1: a\n", "true: a\n", "? [a]\n: b\n", "'1': a\n~: b\n"}) {
        const Document document = loadText(text);
        ASSERT_NE(document.root(), nullptr) << text;
        EXPECT_TRUE(document.root()->isMapping());
        EXPECT_FALSE(document.root()->isTextKeyedMapping()) << text;
    }
    EXPECT_TRUE(loadText("'1': a\n\"true\": b\n").root()->isTextKeyedMapping());
}

TEST(YamlReaderTest, EmptyTextOrOnlyCommentsHasNoDocument) {
    // Input without a document is no error: load() returns normally, and callers must test root()
    // for null.
    EXPECT_EQ(loadText("").root(), nullptr);
    EXPECT_EQ(loadText("# nothing here\n\n").root(), nullptr);
}

TEST(YamlReaderTest, KeepsBlockScalarsExactly) {
    // The bar keeps line breaks, while ">-" folds the inner break into a space and drops the final
    // one. The doubled backslashes leave both escapes for the YAML parser to decode, and each
    // gives é.
    const Document document =
        loadText("a: |\n  one\n  two\nb: >-\n  folded\n  line\nc: \"caf\\xE9 \\u00e9\"\n");
    EXPECT_EQ(valueOf(document, u"a")->text, u"one\ntwo\n"_qs);
    EXPECT_EQ(valueOf(document, u"b")->text, u"folded line"_qs);
    EXPECT_EQ(valueOf(document, u"c")->text, QString::fromUtf8("café é"));
}

// ---- Aliases and merges ----------------------------------------------------------------------

TEST(YamlReaderTest, AliasesShareTheAnchoredNode) {
    const Document document = loadText("base: &b [x, y]\nuse: *b\nname: &n hello\nagain: *n\n");
    // Compares addresses, not contents: the alias yields the very node that was anchored. A change
    // to one would therefore show in the other.
    EXPECT_EQ(valueOf(document, u"use"), valueOf(document, u"base"));
    EXPECT_EQ(valueOf(document, u"again")->text, u"hello"_qs);
}

TEST(YamlReaderTest, AnAliasBombStaysSmall) {
    // Ten levels of ten references: 10^10 leaves if copied, a few hundred nodes when shared.
    std::string text = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    // Level 1 becomes "a1: &a1 [*a0, *a0, ...]" with ten references, and each later level refers
    // to the one before it.
    for (int level = 1; level <= 10; ++level) {
        const std::string previous = "*a" + std::to_string(level - 1);
        text += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int k = 0; k < 10; ++k)
            text += (k ? ", " : "") + previous;
        text += "]\n";
    }
    const Document document = load(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    const Node* top = valueOf(document, u"a10");
    ASSERT_TRUE(top && top->isSequence());
    EXPECT_EQ(top->size(), 10u);
    // The first and the last reference are one node, and the next line shows it is a9 itself, not
    // a copy made once for a10.
    EXPECT_EQ(top->children[0], top->children[9]);
    EXPECT_EQ(top->children[0], valueOf(document, u"a9"));
}

TEST(YamlReaderTest, UndefinedAndSelfReferencingAliasesAreErrors) {
    EXPECT_THROW(loadText("a: *nowhere\n"), YamlError);
    // An anchor counts only once its node is complete, so a node cannot contain itself.
    EXPECT_THROW(loadText("a: &loop [*loop]\n"), YamlError);
}

TEST(YamlReaderTest, MergeKeysJoinMappingsExplicitKeysFirst) {
    const Document document = loadText("one: &one {a: 1, b: one}\n"
                                       "two: &two {b: two, c: two}\n"
                                       "single:\n  <<: *one\n  a: mine\n"
                                       "several:\n  <<: [*two, *one]\n"
                                       "broken:\n  <<: text\n  x: y\n");
    const Node* single = valueOf(document, u"single");
    ASSERT_TRUE(single->isTextKeyedMapping());
    // The merged a is dropped because the mapping has its own, leaving a and b. A merge thus adds
    // no second pair for a key, unlike a key written twice.
    EXPECT_EQ(single->size(), 2u);
    EXPECT_EQ(single->find(u"a")->text, u"mine"_qs);
    EXPECT_EQ(single->find(u"b")->text, u"one"_qs);
    const Node* several = valueOf(document, u"several");
    ASSERT_TRUE(several->isTextKeyedMapping());
    EXPECT_EQ(several->find(u"b")->text, u"two"_qs); // the earlier mapping wins
    EXPECT_EQ(several->find(u"c")->text, u"two"_qs);
    // Only the second mapping in the list has an a, and its value 1 is an integer. That it is
    // found at all shows the later mapping still fills gaps.
    EXPECT_FALSE(several->find(u"a")->isText());
    // A "<<" that cannot merge stays an ordinary key, which is not text.
    EXPECT_FALSE(valueOf(document, u"broken")->isTextKeyedMapping());
}

TEST(YamlReaderTest, MergesThatExpandTooFarAreRefused) {
    // 1000 keys merged into 200 mappings: 200,000 merged entries from 10 kB of text.
    std::string text = "base: &b {";
    for (int k = 0; k < 1000; ++k)
        text += (k ? ", k" : "k") + std::to_string(k) + ": v";
    text += "}\nlist:\n";
    // Each item is a mapping of its own, so no single one exceeds 1,000 entries; the limit has to
    // count across the whole document.
    for (int m = 0; m < 200; ++m)
        text += "  - <<: *b\n";
    EXPECT_THROW(load(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))), YamlError);
}

// The same large mapping merged again and again adds no entry after the first time, but reading it
// each time once cost 15 ms: this document would keep a reader busy for minutes. The work itself is
// bounded, so it is refused at once.
TEST(YamlReaderTest, AMappingMergedOverAndOverIsRefusedWithoutReadingEveryRepeat) {
    // The first merge alone reaches 100,000 entries, which is not yet more than the limit, so the
    // refusal must come from the repeats. Reading them all would mean 100,000 × 20,000 =
    // 2,000,000,000 pairs.
    constexpr int keys = 100'000;
    constexpr int repeats = 20'000;
    std::string text = "a: &a {";
    for (int k = 0; k < keys; ++k)
        text += (k ? ", k" : "k") + std::to_string(k) + ": 1";
    text += "}\nb: {<<: [";
    for (int m = 0; m < repeats; ++m)
        text += m ? ", *a" : "*a";
    text += "]}\n";
    try {
        load(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())), u"bomb.md", 2);
        FAIL() << "expected a YamlError";
    } catch (const YamlError& error) {
        EXPECT_TRUE(error.description().startsWith(
            u"bomb.md has malformed YAML: merge keys expand to more than 100000 entries at line 3, "_qs))
            << error.description().toStdString();
    }
}

TEST(YamlReaderTest, AMappingMergedIntoManyPlacesStillMerges) {
    // 100 mappings each merging the same 500 keys: 50,000 pairs read, within the bound.
    std::string text = "base: &b {";
    for (int k = 0; k < 500; ++k)
        text += (k ? ", k" : "k") + std::to_string(k) + ": v";
    text += "}\nlist:\n";
    // Even with both aliases counted, this makes 100 × 2 × 500 = 100,000 pairs, which is still not
    // more than the limit.
    for (int m = 0; m < 100; ++m)
        text += "  - {<<: [*b, *b], own: " + std::to_string(m) + "}\n";
    const Document document = load(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    const Node* list = valueOf(document, u"list");
    ASSERT_TRUE(list && list->isSequence());
    ASSERT_EQ(list->size(), 100u);
    for (const Node* item : list->children) {
        ASSERT_TRUE(item->isMapping());
        // 500 merged keys and own; the second alias to the same mapping adds nothing.
        EXPECT_EQ(item->size(), 501u);
        EXPECT_EQ(item->find(u"k499")->text, u"v"_qs);
    }
}

// ---- Errors and limits -----------------------------------------------------------------------

TEST(YamlReaderTest, SyntaxErrorsNameTheSourceAndItsFileLine) {
    try {
        load(QByteArrayView("name: ok\nbad: a: b\n"), u"entry.md", 2);
        FAIL() << "expected a YamlError";
    } catch (const YamlError& error) {
        EXPECT_EQ(
            error.description(),
            u"entry.md has malformed YAML: mapping values are not allowed in this context at line 3, column 7."_qs);
    }
    try {
        // Without a source name the message opens with "Malformed YAML" instead.
        loadText("a: [1, 2\n");
        FAIL() << "expected a YamlError";
    } catch (const YamlError& error) {
        EXPECT_TRUE(error.description().startsWith(u"Malformed YAML: "_qs))
            << error.description().toStdString();
    }
}

TEST(YamlReaderTest, ASecondDocumentIsAnError) {
    // "---" opens a second document, whereas "..." in the next line only ends the first.
    EXPECT_THROW(loadText("a: 1\n--- b\n"), YamlError);
    EXPECT_NO_THROW(loadText("a: 1\n...\n"));
}

TEST(YamlReaderTest, ControlCharactersAreAnError) {
    EXPECT_THROW(loadText("a: b\x01\n"), YamlError);
}

TEST(YamlReaderTest, NestingIsLimited) {
    // Builds balanced brackets, such as "[[[]]]" for 3, so the syntax is valid at each depth and
    // only the limit can cause the error.
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    // The limit is inclusive: maxDepth levels load, and one more is refused.
    EXPECT_NO_THROW(load(nested(maxDepth)));
    EXPECT_THROW(load(nested(maxDepth + 1)), YamlError);
    // Far deeper input fails the same way, without exhausting the stack.
    EXPECT_THROW(load(nested(200000)), YamlError);
}

} // namespace
