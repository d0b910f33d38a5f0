#include "core/text/PackingDictionary_p.h"

#include <lz4.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace tavrine::text {

namespace {

// A text gives at most this much of its beginning, so that the dictionary holds the words of many
// entries rather than all of one long note.
constexpr qsizetype sampleBytes = 256;

} // namespace

// LZ4 with the dictionary loaded: hashing 64 KiB takes far longer than packing a note, so each text
// starts from a copy of this state instead.
struct PackingDictionary::Loaded {
    LZ4_stream_t stream;
};

PackingDictionary::PackingDictionary(QByteArrayView bytes)
    : loaded_(std::make_unique<Loaded>()) {
    // Never 0, and never that of an earlier dictionary that may have lived at the same address.
    static std::atomic<std::uint64_t> serials{0};
    serial_ = serials.fetch_add(1, std::memory_order_relaxed) + 1;
    const QByteArrayView kept = bytes.last(std::min(bytes.size(), capacity));
    bytes_.assign(kept.begin(), kept.end());
    LZ4_initStream(&loaded_->stream, sizeof loaded_->stream);
    LZ4_loadDict(&loaded_->stream, bytes_.data(), static_cast<int>(bytes_.size()));
}

PackingDictionary::~PackingDictionary() = default;

qsizetype PackingDictionary::pack(QByteArrayView raw, std::vector<char>& out, qsizetype overhead) const {
    const int bound = LZ4_compressBound(static_cast<int>(raw.size()));
    out.resize(static_cast<std::size_t>(bound));
    thread_local LZ4_stream_t stream;
    std::memcpy(&stream, &loaded_->stream, sizeof stream);
    const int packed =
        LZ4_compress_fast_continue(&stream, raw.data(), out.data(), static_cast<int>(raw.size()), bound, 1);
    return packed > 0 && packed + overhead < raw.size() ? packed : 0;
}

bool PackingDictionary::unpack(QByteArrayView packed, char* out, qsizetype size) const {
    return unpackFirst(packed, out, size, size);
}

bool PackingDictionary::unpackFirst(QByteArrayView packed, char* out, qsizetype size, qsizetype first) const {
    first = std::min(first, size);
    // LZ4 unpacks about three times faster when the dictionary lies right before the output than
    // elsewhere in memory, so each thread keeps a copy of it at the start of its scratch.
    thread_local std::vector<char> scratch;
    thread_local std::uint64_t copied = 0; // the serial of the dictionary the scratch starts with
    const auto dictionarySize = static_cast<std::ptrdiff_t>(bytes_.size());
    if (copied != serial_) {
        scratch.assign(bytes_.begin(), bytes_.end());
        copied = serial_;
    }
    if (scratch.size() < bytes_.size() + static_cast<std::size_t>(first))
        scratch.resize(bytes_.size() + static_cast<std::size_t>(first));
    char* unpacked = scratch.data() + dictionarySize;
    const bool exact =
        first == size
            ? LZ4_decompress_safe_usingDict(packed.data(), unpacked, static_cast<int>(packed.size()),
                                            static_cast<int>(size), scratch.data(),
                                            static_cast<int>(dictionarySize)) == size
            : LZ4_decompress_safe_partial_usingDict(
                  packed.data(), unpacked, static_cast<int>(packed.size()), static_cast<int>(first),
                  static_cast<int>(first), scratch.data(), static_cast<int>(dictionarySize)) == first;
    if (exact)
        std::memcpy(out, unpacked, static_cast<std::size_t>(first));
    // A text of megabytes leaves no scratch of its size behind.
    if (scratch.capacity() > bytes_.size() + (std::size_t(1) << 20))
        std::vector<char>(bytes_.begin(), bytes_.end()).swap(scratch);
    return exact;
}

namespace {

std::atomic<const PackingDictionary*> sharedDictionary{nullptr};

} // namespace

const PackingDictionary* PackingDictionary::shared() {
    return sharedDictionary.load(std::memory_order_acquire);
}

const PackingDictionary* PackingDictionary::offer(QByteArrayView raw) {
    if (const PackingDictionary* full = shared())
        return full;
    static std::mutex gathering;
    static std::vector<char> samples;
    const std::lock_guard lock(gathering);
    if (const PackingDictionary* full = shared())
        return full;
    const QByteArrayView sample =
        raw.first(std::min({raw.size(), sampleBytes, capacity - qsizetype(samples.size())}));
    samples.insert(samples.end(), sample.begin(), sample.end());
    if (qsizetype(samples.size()) < capacity)
        return nullptr;
    // Never freed: texts packed against it may live until the process ends.
    const auto* full = new PackingDictionary(QByteArrayView(samples.data(), qsizetype(samples.size())));
    std::vector<char>().swap(samples);
    sharedDictionary.store(full, std::memory_order_release);
    return full;
}

} // namespace tavrine::text
