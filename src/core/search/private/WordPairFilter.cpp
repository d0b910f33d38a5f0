#include "core/search/private/WordPairFilter.h"

#include <QChar>

#include <bit>

namespace tavrine {
namespace {

constexpr qsizetype endLength = 3;
constexpr std::size_t bitsPerPair = 8;
constexpr int probes = 3;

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
    if (keys.empty())
        return;
    bits_.assign(std::bit_ceil((keys.size() * bitsPerPair + 63) / 64), 0);
    const std::uint64_t mask = bits_.size() * 64 - 1;
    for (std::uint64_t key : keys) {
        for (int probe = 0; probe < probes; ++probe) {
            const std::uint64_t bit = key & mask;
            bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
            key = mixed(key);
        }
    }
}

void WordPairFilter::prefetch(std::uint64_t pairKey) const {
    if (!bits_.empty())
        __builtin_prefetch(&bits_[(pairKey & (bits_.size() * 64 - 1)) / 64]);
}

bool WordPairFilter::mayHold(std::uint64_t pairKey) const {
    if (!built_)
        return true;
    if (bits_.empty())
        return false;
    const std::uint64_t mask = bits_.size() * 64 - 1;
    std::uint64_t key = pairKey;
    for (int probe = 0; probe < probes; ++probe) {
        const std::uint64_t bit = key & mask;
        if ((bits_[bit / 64] & (std::uint64_t{1} << (bit % 64))) == 0)
            return false;
        key = mixed(key);
    }
    return true;
}

} // namespace tavrine
