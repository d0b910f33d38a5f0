#pragma once

// For the text kit and its tests; not part of the layer's surface.

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavrine::text {

// Bytes that long texts are packed against. Alone, a note of a few hundred bytes packs to about four
// fifths of its size: LZ4 finds few repeats inside it. Against the words of other notes it packs to
// about half. A text packed against a dictionary unpacks only with the same one.
class PackingDictionary {
public:
    // At most LZ4's window: bytes further back than that are never matched.
    static constexpr qsizetype capacity = 64 * 1024;

    // The last `capacity` bytes of `bytes`.
    explicit PackingDictionary(QByteArrayView bytes);
    ~PackingDictionary();
    PackingDictionary(const PackingDictionary&) = delete;
    PackingDictionary& operator=(const PackingDictionary&) = delete;

    // The packed bytes of `raw` in `out`, or 0 when they would not be shorter than `raw` by more than
    // `overhead`. `raw` is at most LZ4_MAX_INPUT_SIZE bytes.
    qsizetype pack(QByteArrayView raw, std::vector<char>& out, qsizetype overhead) const;
    // Unpacks `packed` into the `size` bytes at `out`; false unless they unpack to exactly that many.
    bool unpack(QByteArrayView packed, char* out, qsizetype size) const;
    // Unpacks only the first `first` of those `size` bytes (all when fewer); false if they are damaged.
    bool unpackFirst(QByteArrayView packed, char* out, qsizetype size, qsizetype first) const;

    // The process's dictionary: the beginnings of the first long texts it packs (a library's own
    // words), each offered through offer(), until they fill it. From then on it never changes, so
    // every text packed against it can be unpacked for as long as the process runs. Until then null.
    static const PackingDictionary* shared();
    // Offers the beginning of `raw` to the shared dictionary while it is not yet full; returns
    // shared() as it stands afterwards.
    static const PackingDictionary* offer(QByteArrayView raw);

private:
    struct Loaded;
    std::vector<char> bytes_;
    std::unique_ptr<Loaded> loaded_;
    std::uint64_t serial_ = 0; // tells the threads' copies of dictionaries apart
};

} // namespace tavrine::text
