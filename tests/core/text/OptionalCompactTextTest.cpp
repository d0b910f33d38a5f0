/*
 * Checks that OptionalCompactText behaves like the std::optional<QString> it converts from and to.
 * Tables drive the round trip and the comparisons, and a last test changes, resets and moves
 * values that were copied from each other. The line that matters throughout is between an absent
 * text and an empty one.
 */
#include "core/text/OptionalCompactText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrine;

namespace {

// Absent, present-but-null, empty and non-Latin-1 texts all come back as they went in, through the
// std::optional<QString> the stores read and write.
TEST(OptionalCompactTextTest, KeepsAbsentAndEmptyApartThroughARoundTrip) {
    struct Case {
        const char* what;
        std::optional<QString> value;
        bool present;
        // What a present value reads as; a null QString is expected back as an empty text.
        QString text;
    };
    const Case cases[] = {
        {"absent", std::nullopt, false, {}},
        {"present but null", QString(), true, u""_qs},
        {"empty", u""_qs, true, u""_qs},
        {"ASCII", u"AUTH-142"_qs, true, u"AUTH-142"_qs},
        {"beyond Latin-1", u"\u65e5\u672c-7"_qs, true, u"\u65e5\u672c-7"_qs},
    };
    for (const Case& c : cases) {
        const OptionalCompactText held = c.value;
        EXPECT_EQ(held.has_value(), c.present) << c.what;
        EXPECT_EQ(bool(held), c.present) << c.what;
        const std::optional<QString> back = held;
        EXPECT_EQ(back.has_value(), c.present) << c.what;
        if (c.present) {
            EXPECT_EQ(*held, c.text) << c.what;
            EXPECT_EQ(held->size(), c.text.size()) << c.what;
            EXPECT_EQ(*back, c.text) << c.what;
            // A null compact text goes with absence, so a present null QString has to be held as
            // an empty one, or it would come back absent.
            EXPECT_FALSE(held.compact().isNull()) << c.what;
        } else {
            EXPECT_TRUE(held.compact().isNull()) << c.what;
            EXPECT_THROW((void)held.value(), std::bad_optional_access) << c.what;
        }
        EXPECT_EQ(held.value_or(u"none"_qs), c.present ? c.text : u"none"_qs) << c.what;
        // Holds for the null row too, because QString counts null and empty as equal.
        EXPECT_TRUE(held == c.value) << c.what;
    }
}

TEST(OptionalCompactTextTest, ComparesAsOptionalTexts) {
    struct Case {
        const char* what;
        OptionalCompactText a, b;
        bool equal;
    };
    const Case cases[] = {
        {"both absent", std::nullopt, std::nullopt, true},
        {"absent and empty", std::nullopt, u""_qs, false},
        {"absent and null", std::nullopt, QString(), false},
        {"empty and null", u""_qs, QString(), true},
        {"same text", u"ls -la"_qs, u"ls -la"_qs, true},
        {"case differs", u"ls -la"_qs, u"LS -LA"_qs, false},
        {"Latin-1 and UTF-16 texts", u"caf\u00e9"_qs, u"caf\u00e9\u65e5"_qs, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.b == c.a, c.equal) << c.what;
        // Converts one side back to a plain optional, so the mixed comparison must agree with the
        // one between two held values.
        EXPECT_EQ(c.a == std::optional<QString>(c.b), c.equal) << c.what;
    }
}

// Copies share the bytes, yet changing one leaves the other as it was.
TEST(OptionalCompactTextTest, CopiesAreIndependentValues) {
    OptionalCompactText original = u"deploy --prod"_qs;
    OptionalCompactText copy = original;
    copy = u"deploy --dev"_qs;
    EXPECT_EQ(*original, u"deploy --prod"_qs);
    // Takes the first text again before the original is reset, so the copy must keep it without
    // the original.
    copy = original;
    original.reset();
    EXPECT_FALSE(original.has_value());
    EXPECT_EQ(*copy, u"deploy --prod"_qs);
    OptionalCompactText moved = std::move(copy);
    EXPECT_EQ(*moved, u"deploy --prod"_qs);
}

} // namespace
