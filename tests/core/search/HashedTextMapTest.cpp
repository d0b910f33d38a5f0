#include "core/search/private/HashedTextMap.h"

#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace tavrine;

namespace {

// Every text of one length takes one hash, in the last place of a shard, so texts collide and the
// next hash wraps within the shard.
struct CollidingHash {
    static std::uint64_t of(QStringView text) {
        return (std::uint64_t(text.size()) << 58) | (~std::uint64_t{0} >> 6);
    }
};

// A value is a list of texts' numbers; `texts` says which text each number is, as the index's
// entries tell their names.
using Map = HashedTextMap<std::vector<int>, CollidingHash>;

struct Fixture {
    std::vector<QString> texts;
    Map map;

    Map::Holding holding(const std::vector<int>& value, QStringView text) const {
        if (value.empty())
            return Map::Holding::nothing;
        return texts[std::size_t(value.front())] == text ? Map::Holding::text : Map::Holding::other;
    }
    void file(int number) {
        const QString& text = texts[std::size_t(number)];
        map.edit(text, [&](const auto& value) { return holding(value, text); }).push_back(number);
    }
    void take(int number) {
        const QString& text = texts[std::size_t(number)];
        std::vector<int>* value = map.findToEdit(text, [&](const auto& v) { return holding(v, text); });
        ASSERT_NE(value, nullptr);
        std::erase(*value, number);
    }
    std::vector<int> found(const QString& text) const {
        const std::vector<int>* value = map.find(text, [&](const auto& v) { return holding(v, text); });
        return value ? *value : std::vector<int>{};
    }
    bool filed(const QString& text) const {
        return map.find(text, [&](const auto& v) { return holding(v, text); }) != nullptr;
    }
};

// Texts whose hashes collide each keep their own value, however they were filed and taken out;
// an emptied value is taken by the next text that comes its way, never shared by two texts.
TEST(HashedTextMapTest, CollidingTextsKeepTheirOwnValues) {
    struct Step {
        bool file;
        int number;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::map<QString, std::vector<int>> expected;
    };
    // Numbers 0-3 are texts of one length, 4 another length.
    const std::vector<QString> texts{u"ab"_qs, u"cd"_qs, u"ab"_qs, u"ef"_qs, u"xyz"_qs};
    const Case cases[] = {
        {"one text", {{true, 0}}, {{u"ab"_qs, {0}}, {u"cd"_qs, {}}}},
        {"two colliding texts", {{true, 0}, {true, 1}}, {{u"ab"_qs, {0}}, {u"cd"_qs, {1}}, {u"ef"_qs, {}}}},
        {"one text twice among others",
         {{true, 0}, {true, 1}, {true, 2}, {true, 3}, {true, 4}},
         {{u"ab"_qs, {0, 2}}, {u"cd"_qs, {1}}, {u"ef"_qs, {3}}, {u"xyz"_qs, {4}}}},
        {"the first text emptied, then another filed in its place",
         {{true, 0}, {true, 1}, {false, 0}, {true, 3}},
         {{u"ab"_qs, {}}, {u"cd"_qs, {1}}, {u"ef"_qs, {3}}}},
        {"a text emptied and filed again",
         {{true, 0}, {true, 1}, {false, 0}, {true, 2}, {true, 3}},
         {{u"ab"_qs, {2}}, {u"cd"_qs, {1}}, {u"ef"_qs, {3}}}},
        {"a text past an emptied one filed again",
         {{true, 0}, {true, 1}, {false, 0}, {true, 1}},
         {{u"ab"_qs, {}}, {u"cd"_qs, {1, 1}}}},
    };
    for (const Case& c : cases) {
        Fixture fixture{texts, {}};
        for (const Step& step : c.steps) {
            if (step.file)
                fixture.file(step.number);
            else
                fixture.take(step.number);
        }
        for (const auto& [text, numbers] : c.expected)
            EXPECT_EQ(fixture.found(text), numbers) << c.what << ": " << text.toStdString();
    }
}

TEST(HashedTextMapTest, ATextNeverFiledIsNotFound) {
    Fixture fixture{{u"ab"_qs, u"cd"_qs}, {}};
    EXPECT_FALSE(fixture.filed(u"ab"_qs));
    fixture.file(0);
    EXPECT_TRUE(fixture.filed(u"ab"_qs));
    EXPECT_FALSE(fixture.filed(u"cd"_qs));
    EXPECT_FALSE(fixture.filed(u"abc"_qs));
}

} // namespace
