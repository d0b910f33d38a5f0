#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tavrine {

// A vector kept on the heap: a pointer's size in its owner, and no allocation at all while empty.
// For a list that most of very many values leave empty (only command groups have variants, and the
// library holds a hundred thousand entries), where std::vector takes three pointers in each. Reads
// and changes as std::vector does; callers that take a std::vector get the one it holds.
template <typename T> class HeapVector {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    HeapVector() = default;
    // Implicit, so that entries are filled from vectors and braced lists as before.
    HeapVector(std::vector<T> values) { *this = std::move(values); } // NOLINT(google-explicit-constructor)
    HeapVector(std::initializer_list<T> values)
        : HeapVector(std::vector<T>(values)) {}
    HeapVector(const HeapVector& other)
        : HeapVector(other.vector()) {}
    HeapVector(HeapVector&&) noexcept = default;
    HeapVector& operator=(const HeapVector& other) {
        if (this != &other)
            *this = other.vector();
        return *this;
    }
    HeapVector& operator=(HeapVector&&) noexcept = default;
    HeapVector& operator=(std::vector<T> values) {
        if (values.empty())
            values_.reset();
        else if (values_)
            *values_ = std::move(values);
        else
            values_ = std::make_unique<std::vector<T>>(std::move(values));
        return *this;
    }
    HeapVector& operator=(std::initializer_list<T> values) { return *this = std::vector<T>(values); }

    // The values as a std::vector; a shared empty one while there are none.
    const std::vector<T>& vector() const { return values_ ? *values_ : none(); }
    operator const std::vector<T>&() const { return vector(); } // NOLINT(google-explicit-constructor)

    std::size_t size() const { return values_ ? values_->size() : 0; }
    bool empty() const { return values_ == nullptr; }
    T* begin() { return values_ ? values_->data() : nullptr; }
    T* end() { return begin() + size(); }
    const T* begin() const { return values_ ? values_->data() : nullptr; }
    const T* end() const { return begin() + size(); }
    T& operator[](std::size_t i) { return (*values_)[i]; }
    const T& operator[](std::size_t i) const { return (*values_)[i]; }
    T& front() { return values_->front(); }
    const T& front() const { return values_->front(); }
    T& back() { return values_->back(); }
    const T& back() const { return values_->back(); }

    void push_back(T value) { held().push_back(std::move(value)); }
    template <typename... Arguments> T& emplace_back(Arguments&&... arguments) {
        return held().emplace_back(std::forward<Arguments>(arguments)...);
    }
    void pop_back() {
        values_->pop_back();
        dropIfEmpty();
    }
    void resize(std::size_t count) {
        held().resize(count);
        dropIfEmpty();
    }
    void assign(std::size_t count, const T& value) {
        held().assign(count, value);
        dropIfEmpty();
    }
    void clear() { values_.reset(); }

    friend bool operator==(const HeapVector& a, const HeapVector& b) { return a.vector() == b.vector(); }

private:
    static const std::vector<T>& none() {
        static const std::vector<T> empty;
        return empty;
    }
    std::vector<T>& held() {
        if (!values_)
            values_ = std::make_unique<std::vector<T>>();
        return *values_;
    }
    // An emptied vector goes, so that empty() stays a null test and an empty list holds nothing.
    void dropIfEmpty() {
        if (values_ && values_->empty())
            values_.reset();
    }

    std::unique_ptr<std::vector<T>> values_; // null while empty
};

} // namespace tavrine
