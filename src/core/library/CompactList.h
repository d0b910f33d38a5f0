#pragma once

#include "core/text/TextSlabs.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace tavrine {

// A list that never changes once made, kept as one pointer to a block holding its count and its
// values: 8 bytes in its owner where a QList takes 24, and an empty list holds no memory. Every entry
// carries tag, alias and topic lists, most of them short and many shared with other entries, so the
// list object itself is the larger part. Copies share the block (a thread-safe count); values are
// read in place, as from a QList.
template <typename T> class CompactList {
public:
    using value_type = T;
    using const_iterator = const T*;
    using iterator = const T*;

    CompactList() = default;
    // Implicit, so that entries are filled from lists as before.
    CompactList(const QList<T>& values) // NOLINT(google-explicit-constructor)
        : block_(Block::make(values.cbegin(), values.size())) {}
    CompactList(std::initializer_list<T> values)
        : block_(Block::make(values.begin(), qsizetype(values.size()))) {}
    CompactList(const CompactList& other) noexcept
        : block_(other.block_) {
        if (block_)
            block_->references.fetch_add(1, std::memory_order_relaxed);
    }
    CompactList(CompactList&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)) {}
    CompactList& operator=(const CompactList& other) noexcept {
        if (other.block_)
            other.block_->references.fetch_add(1, std::memory_order_relaxed);
        Block::release(std::exchange(block_, other.block_));
        return *this;
    }
    CompactList& operator=(CompactList&& other) noexcept {
        if (this != &other)
            Block::release(std::exchange(block_, std::exchange(other.block_, nullptr)));
        return *this;
    }
    ~CompactList() { Block::release(block_); }

    qsizetype size() const { return block_ ? qsizetype(block_->count) : 0; }
    bool isEmpty() const { return block_ == nullptr; }
    bool empty() const { return isEmpty(); }
    const T* begin() const { return block_ ? block_->values() : nullptr; }
    const T* end() const { return begin() + size(); }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }
    const T& operator[](qsizetype i) const { return begin()[i]; }
    const T& at(qsizetype i) const { return begin()[i]; }
    const T& front() const { return *begin(); }
    // The values in place.
    operator std::span<const T>() const { return {begin(), std::size_t(size())}; } // NOLINT
    // The first `n` values, in place.
    std::span<const T> first(qsizetype n) const { return {begin(), std::size_t(n)}; }
    bool contains(const T& value) const { return std::find(begin(), end(), value) != end(); }
    QList<T> toList() const { return QList<T>(begin(), end()); }
    void clear() { *this = CompactList(); }

    QString join(QStringView separator) const requires std::same_as<T, QString> {
        QString joined;
        for (const QString& value : *this) {
            if (&value != begin())
                joined.append(separator);
            joined.append(value);
        }
        return joined;
    }
    QString join(QChar separator) const requires std::same_as<T, QString> {
        return join(QStringView(&separator, 1));
    }

    friend bool operator==(const CompactList& a, const CompactList& b) {
        return a.block_ == b.block_ || std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend size_t qHash(const CompactList& list, size_t seed = 0) {
        return qHashRange(list.begin(), list.end(), seed);
    }

private:
    // The values follow the header in one allocation.
    struct Block {
        std::atomic<std::uint32_t> references{1};
        std::uint32_t count = 0;

        T* values() { return reinterpret_cast<T*>(this + 1); }

        template <typename It> static Block* make(It from, qsizetype count) {
            static_assert(sizeof(Block) % alignof(T) == 0 && alignof(T) <= 8);
            if (count <= 0)
                return nullptr;
            void* memory = text::TextSlabs::allocate(sizeof(Block) + sizeof(T) * std::size_t(count));
            auto* block = new (memory) Block;
            block->count = std::uint32_t(count);
            std::uninitialized_copy_n(from, count, block->values());
            return block;
        }
        static void release(Block* block) {
            if (block && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::destroy_n(block->values(), block->count);
                block->~Block();
                text::TextSlabs::release(block);
            }
        }
    };

    Block* block_ = nullptr; // null for an empty list
};

} // namespace tavrine
