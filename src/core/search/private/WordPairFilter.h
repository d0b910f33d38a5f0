#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

namespace tavrine {

// Which words of an entry's texts stand next to each other, kept small: a Bloom filter over the
// pairs of neighbouring folded words, each pair known by the last three units of the first word
// and the first three of the second. A query text of several words is only found in a text where
// each two of its neighbouring words of three units or more are such a pair, so most entries are
// ruled out before any text is read. False answers of mayHold() are certain; true ones may be wrong.
// A filter is sized to the entry's distinct pairs: nine bits a pair, four probes.
class WordPairFilter {
public:
    // Reads a filter's bits wherever they are kept (WordPairFilters keeps many in one block).
    class View {
    public:
        // A view of no filter holds every pair.
        View() = default;
        explicit View(std::span<const std::uint64_t> bits)
            : bits_(bits.data())
            , words_(static_cast<std::uint32_t>(bits.size()))
            , built_(true) {}

        bool mayHold(std::uint64_t pairKey) const;
        // Asks the processor to fetch what mayHold(pairKey) reads first.
        void prefetch(std::uint64_t pairKey) const;
        bool isBuilt() const { return built_; }
        std::span<const std::uint64_t> bits() const { return {bits_, words_}; }

        // Equal when they answer alike: both unbuilt, or built with the same bits.
        friend bool operator==(const View& a, const View& b);

    private:
        const std::uint64_t* bits_ = nullptr;
        std::uint32_t words_ = 0;
        bool built_ = false;
    };

    // A filter that was never built holds every pair.
    WordPairFilter() = default;
    // The pairs of all the texts, each folded for search (text::foldForSearch).
    explicit WordPairFilter(const std::vector<QString>& foldedTexts);

    // The words of a folded text: runs of letters, digits, "-" and "_", without leading and
    // trailing "-" and "_", in order; a run of joiners alone is an empty word.
    static std::vector<QStringView> words(QStringView folded);
    // The pairs of neighbouring words, by key; none for a word shorter than three units.
    static std::vector<std::uint64_t> pairKeys(QStringView folded);

    View view() const { return built_ ? View(bits_) : View(); }
    bool mayHold(std::uint64_t pairKey) const { return view().mayHold(pairKey); }

    friend bool operator==(const WordPairFilter& a, const WordPairFilter& b) { return a.view() == b.view(); }

private:
    bool built_ = false;
    std::vector<std::uint64_t> bits_;
};

} // namespace tavrine
