#pragma once

#include <memory>
#include <optional>
#include <utility>

namespace tavrine {

// An optional value kept on the heap: a pointer's size in its owner when absent. For a large member
// that few of very many values carry (one entry in twenty has badge overrides, and the library holds
// a hundred thousand entries), where std::optional would reserve the member's whole size in each.
// Reads as std::optional does and copies as a value.
template <typename T> class HeapOptional {
public:
    HeapOptional() = default;
    HeapOptional(std::nullopt_t) {}
    HeapOptional(T value)
        : value_(std::make_unique<T>(std::move(value))) {}
    HeapOptional(std::optional<T> value) {
        if (value)
            value_ = std::make_unique<T>(std::move(*value));
    }
    HeapOptional(const HeapOptional& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    HeapOptional(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(const HeapOptional& other) {
        if (this != &other)
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
        return a.value_ && b.value_ ? *a.value_ == *b.value_ : a.value_ == b.value_;
    }
    friend bool operator==(const HeapOptional& a, std::nullopt_t) { return !a.value_; }
    friend bool operator==(const HeapOptional& a, const T& b) { return a.value_ && *a.value_ == b; }
    friend bool operator==(const HeapOptional& a, const std::optional<T>& b) {
        return a.value_ && b ? *a.value_ == *b : !a.value_ && !b;
    }

private:
    std::unique_ptr<T> value_;
};

} // namespace tavrine
