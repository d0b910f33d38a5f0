#include "core/search/private/WordPairFilter.h"

#include <QChar>

#include <algorithm>

namespace tavrine {
namespace {

constexpr qsizetype endLength = 3;
// Sized to the pairs, not to a power of two: a position is taken from the key's high bits by a
// multiply and a shift. Four probes at nine bits a pair let through fewer absent pairs (1.35 %) than
// three did at the power-of-two sizes (1.46 %, about eleven and a half bits a pair).
constexpr std::size_t bitsPerPair = 9;
constexpr int probes = 4;
// Keeps positions below 2^32, as the multiply-shift needs, and a run of filters within 2^32 words.
constexpr std::size_t mostWords = std::size_t{1} << 20;

bool isWordUnit(QChar unit) {
    const char16_t c = unit.unicode();
    return c < 0x80 ? (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u'-' || c == u'_'
                    : unit.isLetterOrNumber() || unit.isSurrogate();
}

std::uint64_t packed(QStringView units) {
    std::uint64_t value = 0;
    for (const QChar unit : units)
        value = value << 16 | unit.unicode();
    return value;
}

std::uint64_t mixed(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

std::uint64_t pairKey(QStringView before, QStringView after) {
    return mixed(packed(before.last(endLength)) * 0x9e3779b97f4a7c15ULL ^ packed(after.first(endLength)));
}

// A bit of `size` (below 2^32) from the key's high 32 bits, evenly spread.
std::uint64_t position(std::uint64_t key, std::uint64_t size) {
    return ((key >> 32) * size) >> 32;
}

} // namespace

std::vector<QStringView> WordPairFilter::words(QStringView folded) {
    std::vector<QStringView> found;
    for (qsizetype i = 0; i < folded.size();) {
        if (!isWordUnit(folded[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < folded.size() && isWordUnit(folded[end]))
            ++end;
        QStringView word = folded.mid(i, end - i);
        while (!word.isEmpty() && (word.front() == u'-' || word.front() == u'_'))
            word = word.mid(1);
        while (!word.isEmpty() && (word.back() == u'-' || word.back() == u'_'))
            word.chop(1);
        found.push_back(word);
        i = end;
    }
    return found;
}

std::vector<std::uint64_t> WordPairFilter::pairKeys(QStringView folded) {
    std::vector<std::uint64_t> keys;
    const std::vector<QStringView> all = words(folded);
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i - 1].size() >= endLength && all[i].size() >= endLength)
            keys.push_back(pairKey(all[i - 1], all[i]));
    return keys;
}

WordPairFilter::WordPairFilter(const std::vector<QString>& foldedTexts)
    : built_(true) {
    std::vector<std::uint64_t> keys;
    for (const QString& text : foldedTexts) {
        const std::vector<std::uint64_t> pairs = pairKeys(text);
        keys.insert(keys.end(), pairs.begin(), pairs.end());
    }
    // A pair repeated in the texts sets the same bits again: only distinct pairs need room.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    if (keys.empty())
        return;
    bits_.assign(std::min((keys.size() * bitsPerPair + 63) / 64, mostWords), 0);
    const std::uint64_t size = bits_.size() * 64;
    for (std::uint64_t key : keys) {
        for (int probe = 0; probe < probes; ++probe) {
            const std::uint64_t bit = position(key, size);
            bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
            key = mixed(key);
        }
    }
}

void WordPairFilter::View::prefetch(std::uint64_t pairKey) const {
    if (words_ != 0)
        __builtin_prefetch(&bits_[position(pairKey, std::uint64_t{words_} * 64) / 64]);
}

bool WordPairFilter::View::mayHold(std::uint64_t pairKey) const {
    if (!built_)
        return true;
    if (words_ == 0)
        return false;
    const std::uint64_t size = std::uint64_t{words_} * 64;
    std::uint64_t key = pairKey;
    for (int probe = 0; probe < probes; ++probe) {
        const std::uint64_t bit = position(key, size);
        if ((bits_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0)
            return false;
        key = mixed(key);
    }
    return true;
}

bool operator==(const WordPairFilter::View& a, const WordPairFilter::View& b) {
    return a.isBuilt() == b.isBuilt() && std::ranges::equal(a.bits(), b.bits());
}

} // namespace tavrine
