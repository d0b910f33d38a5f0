#pragma once

#include <QHash>

#include <array>
#include <climits>
#include <cstddef>

namespace tavrine {

// A hash map split into shards by key. Each shard is a QHash, shared between copies until written,
// so a copy that then changes a few keys duplicates only the shards holding them.
template <typename Key, typename Value> class ShardedHash {
public:
    // Null when the key is absent.
    const Value* find(const Key& key) const {
        const QHash<Key, Value>& held = shards_[shardOf(key)];
        const auto it = held.constFind(key);
        return it == held.cend() ? nullptr : &it.value();
    }
    Value* findToEdit(const Key& key) {
        if (find(key) == nullptr)
            return nullptr;
        return &shards_[shardOf(key)][key];
    }
    // The value under the key, default-constructed when it was absent.
    Value& operator[](const Key& key) { return shards_[shardOf(key)][key]; }

    // Keys of different shards live apart: threads may each fill their own shards at once.
    static constexpr std::size_t shardBits = 6;
    static constexpr std::size_t shardCount = std::size_t{1} << shardBits;
    // The top bits pick the shard, leaving the low bits a shard's own table uses evenly spread.
    static std::size_t shardOf(const Key& key) {
        return static_cast<std::size_t>(qHash(key, 0)) >> (sizeof(std::size_t) * CHAR_BIT - shardBits);
    }

private:
    std::array<QHash<Key, Value>, shardCount> shards_;
};

} // namespace tavrine
