#include "core/text/CompactText.h"

#include "core/text/PackingDictionary_p.h"
#include "core/text/Text.h"
#include "core/text/TextSlabs.h"

#include <QStringDecoder>

#include <lz4.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrine {

namespace {

// Shorter texts gain too little from compression to pay for decoding them on every read. Against the
// dictionary a one-line description already packs shorter.
constexpr qsizetype packFrom = 64;

// A packed block's bytes start with their count; its top bit says whether they were packed against
// the shared dictionary (LZ4 packs at most LZ4_MAX_INPUT_SIZE bytes, so counts never reach it).
constexpr std::uint32_t againstDictionary = std::uint32_t{1} << 31;
constexpr qsizetype packedCountBytes = sizeof(std::uint32_t);

// The packed bytes of `raw` in `out`, or 0 when they would not be shorter. LZ4 because the ranker
// unpacks texts while it judges candidates: it unpacks several times faster than zlib or zstd.
qsizetype pack(QByteArrayView raw, std::vector<char>& out) {
    const int bound = LZ4_compressBound(static_cast<int>(raw.size()));
    out.resize(static_cast<std::size_t>(bound));
    const int packed = LZ4_compress_default(raw.data(), out.data(), static_cast<int>(raw.size()), bound);
    return packed > 0 && packed + packedCountBytes < raw.size() ? packed : 0;
}

// Unpacks `packed` into the `size` bytes at `out`; false unless they unpack to exactly that many.
bool unpack(QByteArrayView packed, char* out, qsizetype size) {
    return LZ4_decompress_safe(packed.data(), out, static_cast<int>(packed.size()), static_cast<int>(size)) ==
           size;
}

// Room a packed text is unpacked into, kept by a thread between texts. Not filled first: a text of
// megabytes would take as long again to clear.
class Scratch {
public:
    char* take(std::size_t size) {
        if (size > capacity_) {
            bytes_ = std::make_unique_for_overwrite<char[]>(size);
            capacity_ = size;
        }
        return bytes_.get();
    }
    // A text of megabytes leaves no scratch of its size behind on the thread that read it.
    void dropIfLarge() {
        if (capacity_ > (std::size_t(1) << 20)) {
            bytes_.reset();
            capacity_ = 0;
        }
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
};

void dropIfLarge(Scratch& scratch) {
    scratch.dropIfLarge();
}

// Unpacks only the first `first` of those bytes.
bool unpackFirst(QByteArrayView packed, char* out, qsizetype first) {
    return LZ4_decompress_safe_partial(packed.data(), out, static_cast<int>(packed.size()),
                                       static_cast<int>(first), static_cast<int>(first)) == first;
}

// A text of megabytes leaves no scratch of its size behind on the thread that read it.
void dropIfLarge(std::vector<char>& scratch) {
    if (scratch.capacity() > (std::size_t(1) << 20))
        std::vector<char>().swap(scratch);
}

// The most bytes a block keeps: its size is 32 bits.
constexpr qsizetype maxBytes = std::numeric_limits<std::uint32_t>::max();

void refuseIfTooLong(qsizetype size) {
    if (size > maxBytes)
        throw std::length_error("CompactText: a text of " + std::to_string(size) +
                                " bytes is longer than the 4 GiB a text may keep");
}

// An entry's ID is a UUID in upper case: 8-4-4-4-12 hex digits.
constexpr qsizetype uuidLength = 36;
constexpr qsizetype uuidBytes = 16;

bool isDash(qsizetype at) {
    return at == 8 || at == 13 || at == 18 || at == 23;
}

int upperHexValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

// The UUID's bytes, or false when the text is no upper-case UUID: a lower-case one would not come
// back as it was.
bool uuidBytesOf(QStringView text, unsigned char* out) {
    if (text.size() != uuidLength)
        return false;
    qsizetype digit = 0;
    for (qsizetype at = 0; at < uuidLength; ++at) {
        const char16_t unit = text[at].unicode();
        if (isDash(at)) {
            if (unit != u'-')
                return false;
            continue;
        }
        const int value = upperHexValue(unit);
        if (value < 0)
            return false;
        if (digit % 2 == 0)
            out[digit / 2] = static_cast<unsigned char>(value << 4);
        else
            out[digit / 2] |= static_cast<unsigned char>(value);
        ++digit;
    }
    return true;
}

void writeUuid(const unsigned char* bytes, QChar* out) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    qsizetype digit = 0;
    for (qsizetype at = 0; at < uuidLength; ++at) {
        if (isDash(at)) {
            out[at] = u'-';
            continue;
        }
        const unsigned char byte = bytes[digit / 2];
        out[at] = digits[digit % 2 == 0 ? byte >> 4 : byte & 0xf];
        ++digit;
    }
}

} // namespace

// The bytes follow the block in one allocation; the form is in the pointer to it.
struct alignas(8) CompactText::Block {
    std::atomic<std::uint32_t> references{1};
    std::uint32_t size = 0; // bytes; a packed block's once unpacked

    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    QByteArrayView view() const { return {bytes(), qsizetype(size)}; }

    static constexpr bool isPacked(Form form) {
        return form >= Form::packedLatin1 && form <= Form::packedUtf16;
    }
    static constexpr Form packedAs(Form form) { return Form(std::uintptr_t(form) + 4); }
    // The form a text has, however it is kept: joined texts and UUIDs are Latin-1.
    static constexpr Form textForm(Form form) {
        return form == Form::joined || form == Form::uuid ? Form::latin1
               : isPacked(form)                           ? Form(std::uintptr_t(form) - 4)
                                                          : form;
    }
    static std::uintptr_t tagged(Block* block, Form form) {
        return reinterpret_cast<std::uintptr_t>(block) | static_cast<std::uintptr_t>(form);
    }

    // A joined block holds its two Latin-1 parts in place of bytes; its size is theirs together.
    struct Parts {
        Block* head;
        Block* tail;
    };
    const Parts& parts() const { return *reinterpret_cast<const Parts*>(this + 1); }
    // The Latin-1 bytes from `offset` on, as far as they lie in one piece.
    QByteArrayView latin1From(Form form, qsizetype offset) const {
        if (form != Form::joined)
            return view().sliced(offset);
        const Parts& two = parts();
        return offset < two.head->size ? two.head->view().sliced(offset)
                                       : two.tail->view().sliced(offset - two.head->size);
    }

    // The one empty block, shared by every empty text and never counted: most entries have empty
    // texts, which then take no memory of their own.
    static Block* empty() {
        static Block none;
        return &none;
    }
    static Block* allocate(qsizetype size, std::size_t extra) {
        // Every form fits in the low bits of a block's address; UTF-16 units are read in place after it.
        static_assert(sizeof(Block) == 8 && alignof(Block) > formBits);
        static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ > formBits);
        refuseIfTooLong(size);
        void* memory = text::TextSlabs::allocate(sizeof(Block) + extra);
        auto* block = new (memory) Block;
        block->size = static_cast<std::uint32_t>(size);
        return block;
    }
    static std::uintptr_t make(Form form, const char* bytes, qsizetype size) {
        if (size == 0)
            return tagged(empty(), Form::latin1);
        refuseIfTooLong(size);
        if (size >= packFrom && size <= LZ4_MAX_INPUT_SIZE) {
            thread_local std::vector<char> packed;
            const QByteArrayView raw(bytes, size);
            const text::PackingDictionary* dictionary = text::PackingDictionary::offer(raw);
            const qsizetype packedSize =
                dictionary ? dictionary->pack(raw, packed, packedCountBytes) : pack(raw, packed);
            Block* block = packedSize > 0 ? makePacked(size, QByteArrayView(packed.data(), packedSize),
                                                       dictionary != nullptr)
                                          : nullptr;
            dropIfLarge(packed);
            if (block)
                return tagged(block, packedAs(form));
        }
        Block* block = allocate(size, static_cast<std::size_t>(size));
        std::memcpy(block->bytes(), bytes, static_cast<std::size_t>(size));
        return tagged(block, form);
    }
    // The packed bytes follow their count.
    static Block* makePacked(qsizetype size, QByteArrayView packed, bool withDictionary) {
        const auto count = static_cast<std::uint32_t>(packed.size());
        const std::uint32_t counted = count | (withDictionary ? againstDictionary : 0);
        Block* block = allocate(size, packedCountBytes + count);
        std::memcpy(block->bytes(), &counted, packedCountBytes);
        std::memcpy(block->bytes() + packedCountBytes, packed.data(), count);
        return block;
    }
    // Unpacks a packed block's bytes into the `size` bytes at `out`; false if they are damaged.
    bool unpackInto(char* out) const { return unpackFirstInto(out, size); }
    // Only the first `first` bytes (at most the size).
    bool unpackFirstInto(char* out, qsizetype first) const {
        first = std::min<qsizetype>(first, size);
        std::uint32_t counted = 0;
        std::memcpy(&counted, bytes(), packedCountBytes);
        const QByteArrayView packed(bytes() + packedCountBytes, qsizetype(counted & ~againstDictionary));
        if ((counted & againstDictionary) == 0)
            return first == size ? unpack(packed, out, size) : unpackFirst(packed, out, first);
        // Set before any text was packed against it, and never changed since.
        const text::PackingDictionary* dictionary = text::PackingDictionary::shared();
        return dictionary && dictionary->unpackFirst(packed, out, size, first);
    }
    // The bytes as they would be kept unpacked: a packed block's unpacked into `scratch`.
    QByteArrayView unpacked(Form form, Scratch& scratch) const {
        if (!isPacked(form))
            return view();
        char* room = scratch.take(static_cast<size_t>(size));
        if (!unpackInto(room))
            return {};
        return {room, qsizetype(size)};
    }

    static Block* join(Block* head, Block* tail) {
        static_assert(alignof(Block) >= alignof(Parts));
        Block* block = allocate(qsizetype(head->size) + tail->size, sizeof(Parts));
        head->references.fetch_add(1, std::memory_order_relaxed);
        tail->references.fetch_add(1, std::memory_order_relaxed);
        new (block->bytes()) Parts{head, tail};
        return block;
    }
    // Drops one count of the tagged block `bits` and frees it with its last.
    static void release(std::uintptr_t bits) {
        auto* block = reinterpret_cast<Block*>(bits & ~formBits);
        if (block && block != empty() && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (static_cast<Form>(bits & formBits) == Form::joined) {
                release(tagged(block->parts().head, Form::latin1));
                release(tagged(block->parts().tail, Form::latin1));
            }
            block->~Block();
            text::TextSlabs::release(block);
        }
    }
};

CompactText::CompactText(const QString& text) {
    if (text.isNull())
        return;
    if (unsigned char bytes[uuidBytes]; uuidBytesOf(text, bytes)) {
        Block* block = Block::allocate(uuidLength, uuidBytes);
        std::memcpy(block->bytes(), bytes, uuidBytes);
        bits_ = Block::tagged(block, Form::uuid);
        return;
    }
    if (QtPrivate::isLatin1(text)) {
        refuseIfTooLong(text.size());
        const QByteArray latin1 = text.toLatin1();
        bits_ = Block::make(Form::latin1, latin1.constData(), latin1.size());
        return;
    }
    // An unpaired surrogate has no UTF-8 form; such a text keeps its units.
    if (QStringView(text).isValidUtf16()) {
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() < text.size() * 2) {
            bits_ = Block::make(Form::utf8, utf8.constData(), utf8.size());
            return;
        }
    }
    bits_ = Block::make(Form::utf16, reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

CompactText::CompactText(const CompactText& other) noexcept
    : bits_(other.bits_) {
    if (bits_ && block() != Block::empty())
        block()->references.fetch_add(1, std::memory_order_relaxed);
}

CompactText& CompactText::operator=(const CompactText& other) noexcept {
    if (other.bits_ && other.block() != Block::empty())
        other.block()->references.fetch_add(1, std::memory_order_relaxed);
    const std::uintptr_t mine = std::exchange(bits_, other.bits_); // other may be this text
    Block::release(mine);
    return *this;
}

CompactText& CompactText::operator=(CompactText&& other) noexcept {
    if (this != &other) {
        const std::uintptr_t mine = std::exchange(bits_, std::exchange(other.bits_, 0));
        Block::release(mine);
    }
    return *this;
}

CompactText::~CompactText() {
    Block::release(bits_);
}

bool CompactText::isEmpty() const {
    return !bits_ || block()->size == 0;
}

qsizetype CompactText::lengthAtMost() const {
    if (!bits_)
        return 0;
    // UTF-16 takes two bytes a unit, UTF-8 one at least, the rest one.
    const qsizetype bytes = block()->size;
    return form() == Form::utf16 || form() == Form::packedUtf16 ? bytes / 2 : bytes;
}

CompactText CompactText::joined(const CompactText& head, const CompactText& tail) {
    const auto latin1 = [](const CompactText& text) { return text.bits_ && text.form() == Form::latin1; };
    if (head.isEmpty() || tail.isEmpty() || !latin1(head) || !latin1(tail))
        return CompactText(head.toString() + tail.toString());
    CompactText text;
    text.bits_ = Block::tagged(Block::join(head.block(), tail.block()), Form::joined);
    return text;
}

bool CompactText::equals(const CompactText& other) const {
    if (isEmpty() || other.isEmpty())
        return isEmpty() == other.isEmpty();
    if (bits_ == other.bits_)
        return true;
    const Block* mine = block();
    const Block* theirs = other.block();
    if (Block::textForm(form()) != Block::textForm(other.form()) || mine->size != theirs->size)
        return false;
    if (form() == Form::uuid || other.form() == Form::uuid) {
        if (form() == other.form())
            return std::memcmp(mine->bytes(), theirs->bytes(), uuidBytes) == 0;
        // Only two joined pieces can spell a UUID without being kept as one.
        return toString() == other.toString();
    }
    if (form() != Form::joined && other.form() != Form::joined) {
        if (!Block::isPacked(form()) && !Block::isPacked(other.form()))
            return mine->view() == theirs->view();
        thread_local Scratch myScratch, theirScratch;
        const bool equal = mine->unpacked(form(), myScratch) == theirs->unpacked(other.form(), theirScratch);
        dropIfLarge(myScratch);
        dropIfLarge(theirScratch);
        return equal;
    }
    // Latin-1 both, one or both kept in two pieces and the other perhaps packed: compare piece by piece.
    thread_local Scratch scratch;
    const CompactText* packed = Block::isPacked(form())         ? this
                                : Block::isPacked(other.form()) ? &other
                                                                : nullptr;
    const QByteArrayView unpacked =
        packed ? packed->block()->unpacked(packed->form(), scratch) : QByteArrayView();
    if (packed && unpacked.size() != packed->block()->size)
        return false;
    const auto from = [&](const CompactText* text, qsizetype offset) {
        return text == packed ? unpacked.sliced(offset) : text->block()->latin1From(text->form(), offset);
    };
    qsizetype at = 0;
    while (at < mine->size) {
        const QByteArrayView a = from(this, at);
        const QByteArrayView b = from(&other, at);
        const qsizetype length = std::min(a.size(), b.size());
        if (a.first(length) != b.first(length))
            break;
        at += length;
    }
    dropIfLarge(scratch);
    return at == mine->size;
}

QString CompactText::toString() const {
    if (!bits_)
        return {};
    const Block* kept = block();
    if (kept->size == 0) {
        static constexpr QChar none;
        return QString(&none, 0); // empty, not null
    }
    if (form() == Form::utf16)
        return QString(reinterpret_cast<const QChar*>(kept->bytes()), kept->size / 2);
    // QString::fromUtf8 would drop a leading byte order mark.
    QString text;
    view(text);
    return text;
}

namespace {

// Latin-1 or UTF-8 bytes as units in `buffer`.
QStringView decoded(bool latin1, QByteArrayView bytes, QString& buffer) {
    if (latin1) {
        buffer.resize(0);
        buffer.append(QLatin1StringView(bytes));
        return buffer;
    }
    // UTF-8 never takes fewer bytes than UTF-16 units; a leading byte order mark is part of the text.
    buffer.resize(bytes.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QChar* end = decoder.appendToBuffer(buffer.data(), bytes);
    buffer.resize(end - buffer.constData());
    return buffer;
}

} // namespace

QStringView CompactText::view(QString& buffer) const {
    if (!bits_)
        return {};
    const Block* kept = block();
    switch (form()) {
    case Form::latin1:
        return decoded(true, kept->view(), buffer);
    case Form::joined:
        buffer.resize(0);
        buffer.append(QLatin1StringView(kept->parts().head->view()));
        buffer.append(QLatin1StringView(kept->parts().tail->view()));
        return buffer;
    case Form::utf8:
        return decoded(false, kept->view(), buffer);
    case Form::utf16:
        return QStringView(reinterpret_cast<const char16_t*>(kept->bytes()), kept->size / 2);
    case Form::packedUtf16:
        buffer.resize(kept->size / 2);
        if (!kept->unpackInto(reinterpret_cast<char*>(buffer.data())))
            buffer.resize(0);
        return buffer;
    case Form::uuid:
        buffer.resize(uuidLength);
        writeUuid(reinterpret_cast<const unsigned char*>(kept->bytes()), buffer.data());
        return buffer;
    case Form::packedLatin1:
    case Form::packedUtf8: {
        thread_local Scratch scratch;
        decoded(form() == Form::packedLatin1, kept->unpacked(form(), scratch), buffer);
        dropIfLarge(scratch);
        return buffer;
    }
    }
    return {};
}

QStringView CompactText::viewBeginning(QString& buffer, qsizetype units, bool& whole) const {
    whole = true;
    if (!bits_)
        return {};
    const Block* kept = block();
    // UTF-8 takes at most three bytes a unit: a packed text's are unpacked that far, and decoded only as
    // far as they hold the units asked for.
    const qsizetype bytesWanted = units > kept->size / 3 ? kept->size : 3 * units + 4;
    switch (form()) {
    case Form::latin1:
        whole = units >= kept->size;
        return decoded(true, kept->view().first(std::min<qsizetype>(units, kept->size)), buffer);
    case Form::utf8: {
        const qsizetype first = text::utf8BytesForUnits(kept->view(), units);
        whole = first >= kept->size;
        return decoded(false, kept->view().first(first), buffer);
    }
    case Form::packedUtf16:
        if (2 * units >= kept->size)
            return view(buffer);
        whole = false;
        buffer.resize(units);
        if (!kept->unpackFirstInto(reinterpret_cast<char*>(buffer.data()), 2 * units))
            buffer.resize(0);
        return buffer;
    case Form::packedLatin1:
    case Form::packedUtf8: {
        const qsizetype first = form() == Form::packedLatin1 ? units : bytesWanted;
        if (first >= kept->size)
            return view(buffer);
        whole = false;
        thread_local std::vector<char> scratch;
        scratch.resize(static_cast<std::size_t>(first));
        if (!kept->unpackFirstInto(scratch.data(), first))
            return decoded(true, {}, buffer);
        const QByteArrayView unpacked(scratch.data(), first);
        if (form() == Form::packedLatin1)
            decoded(true, unpacked, buffer);
        else
            decoded(false, unpacked.first(text::utf8BytesForUnits(unpacked, units)), buffer);
        dropIfLarge(scratch);
        return buffer;
    }
    case Form::joined:
    case Form::utf16:
    case Form::uuid:
        return view(buffer);
    }
    return {};
}

std::optional<QByteArrayView> CompactText::bytes(std::vector<char>& scratch, bool& utf8) const {
    utf8 = false;
    if (!bits_)
        return QByteArrayView();
    const Block* kept = block();
    switch (form()) {
    case Form::latin1:
        return kept->view();
    case Form::utf8:
        utf8 = true;
        return kept->view();
    case Form::joined:
        scratch.assign(kept->parts().head->view().begin(), kept->parts().head->view().end());
        scratch.insert(scratch.end(), kept->parts().tail->view().begin(), kept->parts().tail->view().end());
        return QByteArrayView(scratch.data(), qsizetype(scratch.size()));
    case Form::packedLatin1:
    case Form::packedUtf8: {
        utf8 = form() == Form::packedUtf8;
        scratch.resize(static_cast<std::size_t>(kept->size));
        if (!kept->unpackInto(scratch.data()))
            return std::nullopt;
        return QByteArrayView(scratch.data(), qsizetype(kept->size));
    }
    case Form::utf16:
    case Form::packedUtf16:
    case Form::uuid:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavrine
