#include "core/text/CompactText.h"

#include "QtPrinters.h"
#include "RandomText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

using namespace tavrine;

namespace {

struct RoundTrip {
    const char* name;
    QString text;
};

void PrintTo(const RoundTrip& c, std::ostream* out) {
    *out << c.name;
}

class CompactTextRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Every form gives back exactly the units it was given, however it keeps them.
TEST_P(CompactTextRoundTrip, GivesBackTheSameUnits) {
    const QString& text = GetParam().text;
    const CompactText compact(text);
    EXPECT_EQ(compact.toString(), text);
    EXPECT_EQ(compact.toString().isNull(), text.isNull());
    EXPECT_EQ(compact.isNull(), text.isNull());
    EXPECT_EQ(compact.isEmpty(), text.isEmpty());
    // Told without decoding: never fewer than it has, exact unless kept as UTF-8.
    EXPECT_GE(compact.lengthAtMost(), text.size());
    EXPECT_LE(compact.lengthAtMost(), 3 * text.size());
    // A buffer that held a longer text of another form must not leave any of it behind.
    QString buffer = u"\u65e5\u672c\u8a9e a much longer text that was in the buffer before"_qs.repeated(4);
    EXPECT_EQ(compact.view(buffer).toString(), text);
    EXPECT_TRUE(compact == text);
    EXPECT_TRUE(text == compact);
    EXPECT_EQ(QString(compact), text);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CompactTextRoundTrip,
    ::testing::Values(RoundTrip{"null", QString()}, RoundTrip{"empty", u""_qs},
                      RoundTrip{"ascii", u"kubectl get pods -n kube-system\n"_qs},
                      RoundTrip{"latin1", u"caf\u00e9 gr\u00f6\u00dfe \u00ff"_qs},
                      RoundTrip{"beyond latin1", u"a \u2018quoted\u2019 \u2013 dash and \u00e9t\u00e9"_qs},
                      RoundTrip{"surrogate pair", u"smile \U0001F600 end"_qs},
                      RoundTrip{"mostly wide", u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"_qs},
                      RoundTrip{"leading byte order mark", u"\ufeffstarts with a mark \u2013"_qs},
                      RoundTrip{"lone high surrogate", u"before "_qs + QChar(0xd800) + u" after"_qs},
                      RoundTrip{"lone low surrogate", QString(QChar(0xdc01)) + u"x"_qs},
                      RoundTrip{"zero unit", u"a"_qs + QChar(0) + u"b"_qs},
                      RoundTrip{"upper case UUID", u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_qs},
                      RoundTrip{"lower case UUID", u"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"_qs},
                      RoundTrip{"mixed case UUID", u"0F1E2D3C-4B5A-6978-8796-a5b4c3d2e1f0"_qs},
                      RoundTrip{"UUID with a dash moved", u"0F1E2D3C4-B5A-6978-8796-A5B4C3D2E1F0"_qs},
                      RoundTrip{"UUID with a letter past F", u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1G0"_qs},
                      RoundTrip{"UUID one digit short", u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F"_qs}),
    [](const ::testing::TestParamInfo<RoundTrip>& param) {
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Units that repeat little, so that no compression can shorten them.
QString scrambled(qsizetype size, char16_t highest, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> unit(1, highest);
    QString text(size, Qt::Uninitialized);
    for (QChar& each : text)
        each = QChar(static_cast<char16_t>(unit(random)));
    return text;
}

// Long texts of every form, repetitive or not, and around every length where the way they are kept
// may change, read back unit for unit through every reading path.
TEST(CompactText, LongTextsGiveBackTheSameUnits) {
    std::mt19937 random(7);
    const QStringList words = {u"kubectl "_qs, u"rollout "_qs, u"status "_qs, u"deploy\n"_qs,
                               u"--namespace "_qs};
    const QString prose = tavrine::testing::randomText(words, random, 400, 400);
    struct Case {
        std::string what;
        QString text;
    };
    std::vector<Case> cases = {
        {"repetitive ASCII", prose},
        {"repetitive Latin-1", prose + u"caf\u00e9 "_qs.repeated(80)},
        {"repetitive UTF-8", u"\u2018quoted\u2019 \u2013 "_qs.repeated(60) + prose},
        {"repetitive wide", u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 "_qs.repeated(60)},
        {"repetitive with a lone surrogate", prose + QChar(0xd800) + prose},
        {"leading byte order mark", u"\ufeff"_qs + prose + u"\u2013"_qs},
        {"scrambled ASCII", scrambled(3000, 0x7f, 1)},
        {"scrambled Latin-1", scrambled(3000, 0xff, 2)},
        {"scrambled wide", scrambled(3000, 0xd7ff, 3)},
        {"megabytes", prose.repeated(1500)},
        {"mostly scrambled", prose.first(300) + scrambled(2000, 0xff, 4)},
    };
    for (const qsizetype length : {127, 128, 129, 200, 255, 256, 257, 300, 511, 512, 513, 4096}) {
        cases.push_back(
            {"ASCII of " + std::to_string(length), prose.left(length).leftJustified(length, u'x')});
        cases.push_back({"wide of " + std::to_string(length), u"\u65e5"_qs.repeated(length)});
        cases.push_back({"UTF-8 of " + std::to_string(length) + " bytes",
                         u"\u00e9"_qs.repeated(length / 2) + u"e"_qs.repeated(length % 2)});
    }
    QString buffer; // one buffer for all, as the ranker reads them
    for (const Case& c : cases) {
        const CompactText compact(c.text);
        EXPECT_EQ(compact.toString(), c.text) << c.what;
        EXPECT_EQ(compact.view(buffer), c.text) << c.what;
        EXPECT_FALSE(compact.isEmpty()) << c.what;
        EXPECT_TRUE(compact == c.text) << c.what;
        EXPECT_EQ(compact, CompactText(c.text)) << c.what;
        const CompactText copy = compact;
        EXPECT_EQ(copy.view(buffer), c.text) << c.what;
        // A beginning is the text's first units, at least as many as asked for and no more than the
        // character that reaches them ends with: a note of megabytes is not decoded whole for its
        // beginning, nor three times as far as asked because it is kept as UTF-8.
        for (const qsizetype units : {qsizetype(0), qsizetype(1), qsizetype(100), c.text.size() / 2,
                                      c.text.size() - 1, c.text.size(), c.text.size() + 10}) {
            bool whole = false;
            const QString beginning = compact.viewBeginning(buffer, units, whole).toString();
            EXPECT_TRUE(c.text.startsWith(beginning)) << c.what << ", " << units;
            EXPECT_GE(beginning.size(), std::min(units, c.text.size())) << c.what << ", " << units;
            EXPECT_EQ(whole, beginning.size() == c.text.size()) << c.what << ", " << units;
            if (!whole) {
                EXPECT_LE(beginning.size(), std::max<qsizetype>(units, 1) + 1) << c.what << ", " << units;
            }
        }
    }
}

// Long texts compare by their units: a difference anywhere counts, however each side is kept.
TEST(CompactText, LongTextsCompareByTheirUnits) {
    const QString folder = u"/home/ada/library/notes/"_qs.repeated(6);
    const QString file = u"kubernetes/rollout-status-"_qs.repeated(6) + u".md"_qs;
    const QString prose = u"kubectl rollout status deployment/web --namespace prod\n"_qs.repeated(20);
    struct Case {
        const char* what;
        CompactText a, b;
        bool equal;
    };
    const Case cases[] = {
        {"the same text", CompactText(prose), CompactText(prose), true},
        {"one unit changed at the end", CompactText(prose), CompactText(prose.chopped(1) + u"x"_qs), false},
        {"one unit changed at the start", CompactText(prose), CompactText(u"K"_qs + prose.mid(1)), false},
        {"one unit longer", CompactText(prose), CompactText(prose + u" "_qs), false},
        {"Latin-1 and its UTF-8 bytes", CompactText(u"\u00e9"_qs.repeated(300)),
         CompactText(u"\u00c3\u00a9"_qs.repeated(300)), false},
        // Two short pieces make a long whole, which is kept otherwise.
        {"kept whole and kept in two pieces", CompactText(folder + file),
         CompactText::joined(CompactText(folder), CompactText(file)), true},
        {"two pieces split elsewhere",
         CompactText::joined(CompactText(folder.left(5)), CompactText(folder.mid(5) + file)),
         CompactText::joined(CompactText(folder), CompactText(file)), true},
        {"two pieces, one unit apart at the end", CompactText(folder + file.chopped(1) + u"!"_qs),
         CompactText::joined(CompactText(folder), CompactText(file)), false},
        {"two pieces, one unit apart in the head", CompactText(u"_"_qs + folder.mid(1) + file),
         CompactText::joined(CompactText(folder), CompactText(file)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.b == c.a, c.equal) << c.what;
        EXPECT_EQ(c.a.toString() == c.b.toString(), c.equal) << c.what;
    }
}

// Copies share the bytes; each copy lives and dies on its own, on any thread.
TEST(CompactText, CopiesOutliveTheirOriginal) {
    const QString note = u"kubectl rollout \u2013 status"_qs;
    std::vector<CompactText> copies;
    {
        CompactText original(note);
        copies.assign(64, original);
        CompactText moved = std::move(original);
        EXPECT_TRUE(original.isNull()); // NOLINT(bugprone-use-after-move): a moved-from text is null
        copies.push_back(moved);
        copies.front() = moved; // assigned its own bytes
        copies[1] = copies[1];
        copies[2] = CompactText(u"other"_qs);
        copies[3] = CompactText(u""_qs); // empty texts share one block that is never freed
        copies[4] = copies[3];
    }
    // Long texts are read on every thread at once, as the ranking's helpers do.
    const QString longNote = (note + u"\n"_qs).repeated(40);
    const CompactText longText(longNote);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([copies, longText, &note, &longNote] {
            QString buffer;
            for (int round = 0; round < 1000; ++round) {
                const std::vector<CompactText> more = copies;
                if (more.back().toString() != note || longText.view(buffer) != longNote)
                    std::abort();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(copies[2].toString(), u"other"_qs);
    for (const std::size_t empty : {3, 4}) {
        EXPECT_TRUE(copies[empty].isEmpty());
        EXPECT_FALSE(copies[empty].toString().isNull());
    }
    for (std::size_t i = 5; i < copies.size(); ++i)
        EXPECT_EQ(copies[i].toString(), note) << i;
    EXPECT_EQ(copies[0].toString(), note);
    EXPECT_EQ(copies[1].toString(), note);
}

TEST(CompactText, ComparesByContent) {
    const QString latin = u"na\u00efve"_qs;
    EXPECT_EQ(CompactText(latin), CompactText(u"na\u00efve"_qs));
    EXPECT_FALSE(CompactText(latin) == CompactText(u"naive"_qs));
    EXPECT_FALSE(CompactText(u"\u2013"_qs) ==
                 CompactText(u"\u00e2\u0080\u0093"_qs)); // its UTF-8 bytes as Latin-1
    // A UUID kept as its bytes is equal only to itself, whatever case the other is in.
    const QString id = u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"_qs;
    EXPECT_EQ(CompactText(id), CompactText(QString(id)));
    EXPECT_FALSE(CompactText(id) == CompactText(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F1"_qs));
    EXPECT_FALSE(CompactText(id) == CompactText(id.toLower()));
    EXPECT_FALSE(CompactText(id) == CompactText(id + u"0"_qs));
    // Null and empty are equal, as QString has them; clear() makes the text null.
    EXPECT_EQ(CompactText(), CompactText(u""_qs));
    CompactText cleared(u"text"_qs);
    cleared.clear();
    EXPECT_TRUE(cleared.isNull());
}

// A text kept as two shared pieces reads, compares and outlives its pieces as one kept whole; pieces
// that are not Latin-1 are joined into a copy instead.
TEST(CompactText, JoinedTextsReadAndCompareAsWholeOnes) {
    struct Case {
        const char* what;
        QString head, tail;
    };
    const Case cases[] = {
        {"a folder and a path below it", u"/home/ada/library/"_qs, u"Ops/deploy.md"_qs},
        {"Latin-1 beyond ASCII", u"/home/z\u00f6e/"_qs, u"caf\u00e9.md"_qs},
        {"a path beyond Latin-1", u"/home/ada/"_qs, u"\u65e5\u672c.md"_qs},
        {"a folder beyond Latin-1", u"/home/\u65e5/"_qs, u"a.md"_qs},
        {"an empty head", u""_qs, u"a.md"_qs},
        {"an empty tail", u"/home/"_qs, u""_qs},
        {"two pieces that spell a UUID", u"0F1E2D3C-4B5A-"_qs, u"6978-8796-A5B4C3D2E1F0"_qs},
    };
    for (const Case& c : cases) {
        const QString whole = c.head + c.tail;
        CompactText joined;
        {
            const CompactText head(c.head);
            const CompactText tail(c.tail);
            joined = CompactText::joined(head, tail);
        }
        EXPECT_EQ(joined.toString(), whole) << c.what;
        QString buffer = u"left over from before"_qs;
        EXPECT_EQ(joined.view(buffer).toString(), whole) << c.what;
        EXPECT_EQ(joined.isEmpty(), whole.isEmpty()) << c.what;
        EXPECT_EQ(joined, CompactText(whole)) << c.what;
        EXPECT_EQ(CompactText(whole), joined) << c.what;
        EXPECT_TRUE(joined == whole) << c.what;
        const CompactText copy = joined;
        EXPECT_EQ(copy, joined) << c.what;
    }

    // Texts split in other places, or differing only in one piece, still compare by their units.
    const CompactText a = CompactText::joined(CompactText(u"/lib/"_qs), CompactText(u"ops/a.md"_qs));
    const CompactText b = CompactText::joined(CompactText(u"/lib/ops/"_qs), CompactText(u"a.md"_qs));
    const CompactText c = CompactText::joined(CompactText(u"/lib/ops/"_qs), CompactText(u"b.md"_qs));
    const CompactText d = CompactText::joined(CompactText(u"/lib/ops/"_qs), CompactText(u"a.mdx"_qs));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(b == CompactText(u"/lib/ops/b.md"_qs));
    EXPECT_FALSE(a == d);
    EXPECT_FALSE(CompactText(u"/lib/ops/a.m\u65e5"_qs) == CompactText(u"/lib/ops/a.md"_qs));
}

} // namespace
