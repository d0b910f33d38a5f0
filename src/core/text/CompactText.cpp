#include "core/text/CompactText.h"

#include <QStringDecoder>

#include <lz4.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace tavrine {

namespace {

// Shorter texts gain too little from compression to pay for decoding them on every read.
constexpr qsizetype packFrom = 256;

// The packed bytes of `raw` in `out`, or 0 when they would not be shorter. LZ4 because the ranker
// unpacks texts while it judges candidates: it unpacks several times faster than zlib or zstd.
qsizetype pack(QByteArrayView raw, std::vector<char>& out) {
    const int bound = LZ4_compressBound(static_cast<int>(raw.size()));
    out.resize(static_cast<std::size_t>(bound));
    const int packed = LZ4_compress_default(raw.data(), out.data(), static_cast<int>(raw.size()), bound);
    return packed > 0 && packed + qsizetype(sizeof(std::uint32_t)) < raw.size() ? packed : 0;
}

// Unpacks `packed` into the `size` bytes at `out`; false unless they unpack to exactly that many.
bool unpack(QByteArrayView packed, char* out, qsizetype size) {
    return LZ4_decompress_safe(packed.data(), out, static_cast<int>(packed.size()), static_cast<int>(size)) ==
           size;
}

// A text of megabytes leaves no scratch of its size behind on the thread that read it.
void dropIfLarge(std::vector<char>& scratch) {
    if (scratch.capacity() > (std::size_t(1) << 20))
        std::vector<char>().swap(scratch);
}

} // namespace

// The bytes follow the block in one allocation.
struct CompactText::Block {
    std::atomic<std::uint32_t> references{1};
    Form form = Form::latin1;
    Form unpackedForm = Form::latin1; // a packed block's form once unpacked
    qsizetype size = 0;               // bytes; a packed block's once unpacked

    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    char* bytes() { return reinterpret_cast<char*>(this + 1); }
    QByteArrayView view() const { return {bytes(), size}; }

    // A joined block holds its two parts in place of bytes; its size is theirs together.
    struct Parts {
        Block* head;
        Block* tail;
    };
    const Parts& parts() const { return *reinterpret_cast<const Parts*>(this + 1); }
    // The Latin-1 bytes from `offset` on, as far as they lie in one piece.
    QByteArrayView latin1From(qsizetype offset) const {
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
    static Block* make(Form form, const char* bytes, qsizetype size) {
        if (size == 0)
            return empty();
        if (size >= packFrom) {
            thread_local std::vector<char> packed;
            const qsizetype packedSize = pack(QByteArrayView(bytes, size), packed);
            Block* block =
                packedSize > 0 ? makePacked(form, size, QByteArrayView(packed.data(), packedSize)) : nullptr;
            dropIfLarge(packed);
            if (block)
                return block;
        }
        static_assert(sizeof(Block) % alignof(char16_t) == 0); // UTF-16 units are read in place
        void* memory = ::operator new(sizeof(Block) + static_cast<std::size_t>(size));
        auto* block = new (memory) Block;
        block->form = form;
        block->size = size;
        if (size > 0)
            std::memcpy(block->bytes(), bytes, static_cast<std::size_t>(size));
        return block;
    }
    // The packed bytes follow their count.
    static Block* makePacked(Form form, qsizetype size, QByteArrayView packed) {
        const auto count = static_cast<std::uint32_t>(packed.size());
        void* memory = ::operator new(sizeof(Block) + sizeof(count) + static_cast<std::size_t>(count));
        auto* block = new (memory) Block;
        block->form = Form::packed;
        block->unpackedForm = form;
        block->size = size;
        std::memcpy(block->bytes(), &count, sizeof(count));
        std::memcpy(block->bytes() + sizeof(count), packed.data(), count);
        return block;
    }
    QByteArrayView packedBytes() const {
        std::uint32_t count = 0;
        std::memcpy(&count, bytes(), sizeof(count));
        return {bytes() + sizeof(count), static_cast<qsizetype>(count)};
    }
    // The bytes as they would be kept unpacked: a packed block's unpacked into `scratch`.
    QByteArrayView unpacked(std::vector<char>& scratch) const {
        if (form != Form::packed)
            return view();
        scratch.resize(static_cast<size_t>(size));
        if (!unpack(packedBytes(), scratch.data(), size))
            return {};
        return {scratch.data(), size};
    }
    // The form a text has, however it is kept: joined texts are Latin-1.
    Form textForm() const {
        return form == Form::joined ? Form::latin1 : form == Form::packed ? unpackedForm : form;
    }

    static Block* join(Block* head, Block* tail) {
        static_assert(alignof(Block) >= alignof(Parts));
        void* memory = ::operator new(sizeof(Block) + sizeof(Parts));
        auto* block = new (memory) Block;
        block->form = Form::joined;
        block->size = head->size + tail->size;
        head->references.fetch_add(1, std::memory_order_relaxed);
        tail->references.fetch_add(1, std::memory_order_relaxed);
        new (block->bytes()) Parts{head, tail};
        return block;
    }
    static void release(Block* block) {
        if (block && block != empty() && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (block->form == Form::joined) {
                release(block->parts().head);
                release(block->parts().tail);
            }
            block->~Block();
            ::operator delete(block);
        }
    }
};

CompactText::CompactText(const QString& text) {
    if (text.isNull())
        return;
    if (QtPrivate::isLatin1(text)) {
        const QByteArray latin1 = text.toLatin1();
        block_ = Block::make(Form::latin1, latin1.constData(), latin1.size());
        return;
    }
    // An unpaired surrogate has no UTF-8 form; such a text keeps its units.
    if (QStringView(text).isValidUtf16()) {
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() < text.size() * 2) {
            block_ = Block::make(Form::utf8, utf8.constData(), utf8.size());
            return;
        }
    }
    block_ = Block::make(Form::utf16, reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

CompactText::CompactText(const CompactText& other) noexcept
    : block_(other.block_) {
    if (block_ && block_ != Block::empty())
        block_->references.fetch_add(1, std::memory_order_relaxed);
}

CompactText& CompactText::operator=(const CompactText& other) noexcept {
    if (other.block_ && other.block_ != Block::empty())
        other.block_->references.fetch_add(1, std::memory_order_relaxed);
    Block::release(std::exchange(block_, other.block_));
    return *this;
}

CompactText& CompactText::operator=(CompactText&& other) noexcept {
    if (this != &other)
        Block::release(std::exchange(block_, std::exchange(other.block_, nullptr)));
    return *this;
}

CompactText::~CompactText() {
    Block::release(block_);
}

bool CompactText::isEmpty() const {
    return !block_ || block_->size == 0;
}

CompactText CompactText::joined(const CompactText& head, const CompactText& tail) {
    const auto latin1 = [](const CompactText& text) {
        return text.block_ && text.block_->form == Form::latin1;
    };
    if (head.isEmpty() || tail.isEmpty() || !latin1(head) || !latin1(tail))
        return CompactText(head.toString() + tail.toString());
    CompactText text;
    text.block_ = Block::join(head.block_, tail.block_);
    return text;
}

bool CompactText::equals(const CompactText& other) const {
    if (isEmpty() || other.isEmpty())
        return isEmpty() == other.isEmpty();
    if (block_ == other.block_)
        return true;
    if (block_->textForm() != other.block_->textForm() || block_->size != other.block_->size)
        return false;
    if (block_->form != Form::joined && other.block_->form != Form::joined) {
        if (block_->form != Form::packed && other.block_->form != Form::packed)
            return block_->view() == other.block_->view();
        thread_local std::vector<char> mine, theirs;
        const bool equal = block_->unpacked(mine) == other.block_->unpacked(theirs);
        dropIfLarge(mine);
        dropIfLarge(theirs);
        return equal;
    }
    // Latin-1 both, one or both kept in two pieces and the other perhaps packed: compare piece by piece.
    thread_local std::vector<char> scratch;
    const Block* packed = block_->form == Form::packed         ? block_
                          : other.block_->form == Form::packed ? other.block_
                                                               : nullptr;
    const QByteArrayView unpacked = packed ? packed->unpacked(scratch) : QByteArrayView();
    if (packed && unpacked.size() != packed->size)
        return false;
    const auto from = [&](const Block* block, qsizetype offset) {
        return block == packed ? unpacked.sliced(offset) : block->latin1From(offset);
    };
    qsizetype at = 0;
    while (at < block_->size) {
        const QByteArrayView a = from(block_, at);
        const QByteArrayView b = from(other.block_, at);
        const qsizetype length = std::min(a.size(), b.size());
        if (a.first(length) != b.first(length))
            break;
        at += length;
    }
    dropIfLarge(scratch);
    return at == block_->size;
}

QString CompactText::toString() const {
    if (!block_)
        return {};
    if (block_->size == 0) {
        static constexpr QChar none;
        return QString(&none, 0); // empty, not null
    }
    if (block_->form == Form::utf16)
        return QString(reinterpret_cast<const QChar*>(block_->bytes()), block_->size / 2);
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
    if (!block_)
        return {};
    switch (block_->form) {
    case Form::latin1:
        return decoded(true, block_->view(), buffer);
    case Form::joined:
        buffer.resize(0);
        buffer.append(QLatin1StringView(block_->parts().head->view()));
        buffer.append(QLatin1StringView(block_->parts().tail->view()));
        return buffer;
    case Form::utf8:
        return decoded(false, block_->view(), buffer);
    case Form::utf16:
        return QStringView(reinterpret_cast<const char16_t*>(block_->bytes()), block_->size / 2);
    case Form::packed:
        if (block_->unpackedForm == Form::utf16) {
            buffer.resize(block_->size / 2);
            if (!unpack(block_->packedBytes(), reinterpret_cast<char*>(buffer.data()), block_->size))
                buffer.resize(0);
            return buffer;
        } else {
            thread_local std::vector<char> scratch;
            decoded(block_->unpackedForm == Form::latin1, block_->unpacked(scratch), buffer);
            dropIfLarge(scratch);
            return buffer;
        }
    }
    return {};
}

} // namespace tavrine
