#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tavrine {

// A growable array that copies in time proportional to its size divided by the chunk size: the
// elements sit in chunks shared between copies, and a copy clones a chunk before changing it.
template <typename T> class SharedChunks {
public:
    std::size_t size() const { return size_; }
    const T& operator[](std::size_t index) const { return (*chunks_[index / chunkSize])[index % chunkSize]; }
    // The element, in a chunk no other copy shares.
    T& edit(std::size_t index) { return own(index / chunkSize)[index % chunkSize]; }

    void push_back(T value) {
        if (size_ % chunkSize == 0) {
            chunks_.push_back(std::make_shared<Chunk>());
            chunks_.back()->reserve(chunkSize);
        }
        own(chunks_.size() - 1).push_back(std::move(value));
        ++size_;
    }

private:
    using Chunk = std::vector<T>;
    // Large enough that the list of chunks stays short, small enough that a clone is quick.
    static constexpr std::size_t chunkSize = 256;

    Chunk& own(std::size_t chunk) {
        std::shared_ptr<Chunk>& held = chunks_[chunk];
        // Only this copy can see a chunk it holds alone, so the count cannot rise meanwhile.
        if (held.use_count() > 1) {
            auto clone = std::make_shared<Chunk>();
            clone->reserve(chunkSize);
            clone->assign(held->begin(), held->end());
            held = std::move(clone);
        }
        return *held;
    }

    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::size_t size_ = 0;
};

} // namespace tavrine
