#include "core/text/CompactText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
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
                      RoundTrip{"zero unit", u"a"_qs + QChar(0) + u"b"_qs}),
    [](const ::testing::TestParamInfo<RoundTrip>& param) {
        std::string name = param.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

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
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([copies, &note] {
            for (int round = 0; round < 1000; ++round) {
                const std::vector<CompactText> more = copies;
                if (more.back().toString() != note)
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
