#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace tavrine {

// Which words of an entry's texts stand next to each other, kept small: a Bloom filter over the
// pairs of neighbouring folded words, each pair known by the last three units of the first word
// and the first three of the second. A query text of several words is only found in a text where
// each two of its neighbouring words of three units or more are such a pair, so most entries are
// ruled out before any text is read. False answers of mayHold() are certain; true ones may be wrong.
class WordPairFilter {
public:
    // A filter that was never built holds every pair.
    WordPairFilter() = default;
    // The pairs of all the texts, each folded for search (text::foldForSearch).
    explicit WordPairFilter(const std::vector<QString>& foldedTexts);

    // The words of a folded text: runs of letters, digits, "-" and "_", without leading and
    // trailing "-" and "_", in order; a run of joiners alone is an empty word.
    static std::vector<QStringView> words(QStringView folded);
    // The pairs of neighbouring words, by key; none for a word shorter than three units.
    static std::vector<std::uint64_t> pairKeys(QStringView folded);

    bool mayHold(std::uint64_t pairKey) const;
    // Asks the processor to fetch what mayHold(pairKey) reads first.
    void prefetch(std::uint64_t pairKey) const;

    friend bool operator==(const WordPairFilter&, const WordPairFilter&) = default;

private:
    bool built_ = false;
    std::vector<std::uint64_t> bits_;
};

} // namespace tavrine
