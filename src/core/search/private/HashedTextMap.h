#pragma once

#include "core/search/private/ShardedHash.h"

#include <QHashFunctions>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavrine {

// Values filed under texts without keeping the texts: a large library's names and IDs would
// otherwise be held a second time as keys. A value sits under a 64-bit hash of its text and the
// caller tells whether it holds a text (`holding(value)`, from the entries it names). A text whose
// hash another text took goes under the next hash of the same shard, so that threads filling
// different shards never meet; a value that holds no text any more (an emptied list) is taken by the
// next text filed along its way. Copies share shards as ShardedHash's do.
//
// `TextHash::of(text)` gives a text's 64-bit hash; tests give one that collides.
struct QtTextHash {
    static std::uint64_t of(QStringView text) { return qHash(text, 0); }
};
template <typename Value, typename TextHash = QtTextHash> class HashedTextMap {
public:
    enum class Holding { text, other, nothing };

    // The value filed under `text`; null when there is none. `holding(value)` says whether the value
    // holds `text`, another text or none; a value holding none may be given for a text never filed.
    template <typename Holds> const Value* find(QStringView text, Holds&& holding) const {
        const std::optional<Hash> at = locate(text, holding);
        return at ? values_.find(*at) : nullptr;
    }
    template <typename Holds> Value* findToEdit(QStringView text, Holds&& holding) {
        const std::optional<Hash> at = locate(text, holding);
        return at ? &values_[*at] : nullptr;
    }
    // The value filed under `text`, default-constructed when there was none.
    template <typename Holds> Value& edit(QStringView text, Holds&& holding) {
        std::optional<Hash> vacant;
        Hash hash = hashOf(text);
        for (;; hash = next(hash)) {
            const Value* value = values_.find(hash);
            if (value == nullptr)
                break;
            const Holding held = holding(*value);
            if (held == Holding::text)
                return values_[hash];
            if (held == Holding::nothing && !vacant)
                vacant = hash;
        }
        return values_[vacant ? *vacant : hash];
    }

    // The shard that `text` is filed in, whichever hash it takes there.
    static std::size_t shardOf(QStringView text) { return Map::shardOf(hashOf(text)); }

private:
    struct Hash {
        std::uint64_t bits = 0;
        friend bool operator==(Hash a, Hash b) { return a.bits == b.bits; }
        // Already spread: the top bits pick the shard, the low ones the place in it.
        friend std::size_t qHash(Hash hash, std::size_t = 0) { return static_cast<std::size_t>(hash.bits); }
    };
    using Map = ShardedHash<Hash, Value>;
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t));
    static constexpr std::uint64_t shardMask = ~(~std::uint64_t{0} >> Map::shardBits);

    static Hash hashOf(QStringView text) { return {TextHash::of(text)}; }
    template <typename Holds> std::optional<Hash> locate(QStringView text, Holds&& holding) const {
        std::optional<Hash> vacant;
        for (Hash hash = hashOf(text);; hash = next(hash)) {
            const Value* value = values_.find(hash);
            if (value == nullptr)
                return vacant;
            const Holding held = holding(*value);
            if (held == Holding::text)
                return hash;
            if (held == Holding::nothing && !vacant)
                vacant = hash;
        }
    }
    // The next hash in the same shard.
    static Hash next(Hash hash) { return {(hash.bits & shardMask) | ((hash.bits + 1) & ~shardMask)}; }

    Map values_;
};

} // namespace tavrine
