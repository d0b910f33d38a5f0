#include "core/text/CompactText.h"
#include "core/text/PackingDictionary_p.h"

#include "QtPrinters.h"
#include "RandomText.h"

#include <gtest/gtest.h>

#include <lz4.h>

#include <random>
#include <thread>
#include <vector>

using namespace tavrine;
using tavrine::text::PackingDictionary;

namespace {

const QStringList& words() {
    static const QStringList pieces = {
        u"kubectl "_qs,    u"rollout "_qs, u"status "_qs,  u"deployment "_qs, u"--namespace "_qs,
        u"journalctl "_qs, u"-u "_qs,      u"nginx "_qs,   u"restart "_qs,    u"the "_qs,
        u"service "_qs,    u"fails "_qs,   u"after "_qs,   u"upgrade.\n"_qs,  u"caf\u00e9 "_qs,
        u"\u2013 "_qs,     u"retry "_qs,   u"timeout "_qs, u"cache "_qs,      u"\u65e5\u672c "_qs};
    return pieces;
}

QByteArray prose(std::mt19937& random, int pieces) {
    return tavrine::testing::randomText(words(), random, pieces, pieces).toUtf8();
}

} // namespace

// A text packs shorter against a dictionary of other texts' words than alone, and unpacks exactly.
TEST(PackingDictionary, PacksShorterThanAloneAndUnpacksExactly) {
    std::mt19937 random(11);
    QByteArray samples;
    while (samples.size() < PackingDictionary::capacity + 5000)
        samples += prose(random, 60);
    const PackingDictionary dictionary(samples);

    std::vector<char> packed;
    std::vector<char> alone(static_cast<std::size_t>(LZ4_compressBound(4000)));
    for (const int pieces : {30, 60, 200, 800}) {
        const QByteArray raw = prose(random, pieces);
        const qsizetype size = dictionary.pack(raw, packed, 4);
        ASSERT_GT(size, 0) << pieces;
        const int aloneSize =
            LZ4_compress_default(raw.data(), alone.data(), int(raw.size()), int(alone.size()));
        EXPECT_LT(size, aloneSize) << pieces;
        QByteArray back(raw.size(), '\0');
        EXPECT_TRUE(dictionary.unpack(QByteArrayView(packed.data(), size), back.data(), back.size()));
        EXPECT_EQ(back, raw);
        // The wrong size is refused rather than read as the text.
        QByteArray shorter(raw.size() - 1, '\0');
        EXPECT_FALSE(dictionary.unpack(QByteArrayView(packed.data(), size), shorter.data(), shorter.size()));
    }
    // Bytes no dictionary helps with are not kept packed.
    QByteArray noise(600, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    EXPECT_EQ(dictionary.pack(noise, packed, 4), 0);
}

// Each dictionary unpacks its own texts, whichever one the thread unpacked with last, and also when
// a new one takes the place in memory of one that is gone.
TEST(PackingDictionary, DictionariesTakenInTurnEachUnpackTheirOwnTexts) {
    std::mt19937 random(5);
    const auto samples = [&] {
        QByteArray bytes;
        while (bytes.size() < PackingDictionary::capacity)
            bytes += prose(random, 60);
        return bytes;
    };
    const PackingDictionary first(samples());
    const PackingDictionary second(samples());
    std::vector<char> packed;
    for (int round = 0; round < 4; ++round) {
        const QByteArray raw = prose(random, 120);
        for (const PackingDictionary* dictionary : {&first, &second}) {
            const qsizetype size = dictionary->pack(raw, packed, 4);
            ASSERT_GT(size, 0);
            QByteArray back(raw.size(), '\0');
            EXPECT_TRUE(dictionary->unpack(QByteArrayView(packed.data(), size), back.data(), back.size()));
            EXPECT_EQ(back, raw) << round;
        }
        // Likely at the same address each round, with other bytes.
        const PackingDictionary passing(samples());
        const qsizetype size = passing.pack(raw, packed, 4);
        ASSERT_GT(size, 0);
        QByteArray back(raw.size(), '\0');
        EXPECT_TRUE(passing.unpack(QByteArrayView(packed.data(), size), back.data(), back.size()));
        EXPECT_EQ(back, raw) << round;
    }
}

// Texts packed while the process's dictionary fills, on several threads at once, and texts packed
// against it afterwards all read back as given, and equal texts compare equal however each was packed.
TEST(PackingDictionary, TextsPackedBeforeAndAfterItFillsReadBackOnEveryThread) {
    // Under ctest each test has a process of its own, so the dictionary fills while the threads pack.
    constexpr int threads = 6;
    constexpr int perThread = 60;
    std::vector<std::vector<QString>> given(threads);
    std::vector<std::vector<CompactText>> kept(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::mt19937 random(100 + t);
            for (int i = 0; i < perThread; ++i) {
                QString text = tavrine::testing::randomText(words(), random, 40, 400);
                if (i % 7 == 0)
                    text += QChar(0xd800); // kept as UTF-16 units
                kept[t].emplace_back(text);
                given[t].push_back(std::move(text));
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    ASSERT_NE(PackingDictionary::shared(), nullptr);

    QString buffer;
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            const QString& text = given[t][i];
            EXPECT_EQ(kept[t][i].view(buffer), text) << t << " " << i;
            EXPECT_EQ(kept[t][i].toString(), text);
            const CompactText again(text); // against the full dictionary now
            EXPECT_EQ(again.view(buffer), text);
            EXPECT_TRUE(again == kept[t][i]);
            EXPECT_FALSE(again == CompactText(text + u"."_qs));
        }
    }
}
