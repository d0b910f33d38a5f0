#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tavrine {

// A long text kept in the fewest bytes that give back exactly its UTF-16 units: one byte a unit when
// every unit is below 256 (Latin-1), UTF-8 when that is shorter and exact, else the units as they
// are. A library's notes, scripts and paths are mostly ASCII, so they take about half what a QString
// takes, and the value itself is one pointer. An upper-case UUID, every entry's ID, keeps its 16 bytes. Texts
// of 64 bytes and more keep those bytes LZ4-compressed when that is shorter, packed against the words of
// other texts (text::PackingDictionary; the few packed before it is full are packed alone). LZ4 because it
// unpacks fast enough for the ranker, which reads the texts of its candidates into one buffer it reuses.
// Copies share the bytes (a thread-safe count), as Qt's texts do.
// Reading decodes: view() into a buffer the caller reuses, toString() into a new text. Null and empty stay
// apart, as in QString.
class CompactText {
public:
    CompactText() = default;
    // Implicit, so that entries are filled from texts as before. Throws std::length_error for a text
    // of more than 4 GiB as kept.
    CompactText(const QString& text); // NOLINT(google-explicit-constructor)
    CompactText(const CompactText& other) noexcept;
    CompactText(CompactText&& other) noexcept
        : bits_(std::exchange(other.bits_, 0)) {}
    CompactText& operator=(const CompactText& other) noexcept;
    CompactText& operator=(CompactText&& other) noexcept;
    ~CompactText();

    // The text `head` + `tail`. When both are Latin-1 it holds their bytes, shared, instead of a copy:
    // many entries' paths are one folder and each entry's own path below it.
    static CompactText joined(const CompactText& head, const CompactText& tail);

    QString toString() const;
    operator QString() const { return toString(); } // NOLINT(google-explicit-constructor)
    // The text's units: its own when it keeps UTF-16, else decoded into `buffer`, which the view then
    // points into until the buffer next changes.
    QStringView view(QString& buffer) const;
    // At least the first `units` units, or all when the text has no more, decoded as view() does;
    // `whole` says whether the view is the whole text. Of a text of megabytes only the beginning is
    // decoded, or unpacked.
    QStringView viewBeginning(QString& buffer, qsizetype units, bool& whole) const;
    // The bytes of a text kept in Latin-1 or UTF-8 (`utf8` says which), unpacked into `scratch` when
    // packed: half the memory of its units, and no decoding. None for a text kept in UTF-16.
    std::optional<QByteArrayView> bytes(std::vector<char>& scratch, bool& utf8) const;

    bool isNull() const { return bits_ == 0; }
    bool isEmpty() const;
    // How many units the text has at most, told without decoding it (exactly, unless kept as UTF-8).
    qsizetype lengthAtMost() const;
    // Whether the text may be long enough (a note of megabytes) to be decoded off the interface's thread.
    bool isLong() const { return lengthAtMost() >= longFrom; }
    static constexpr qsizetype longFrom = 64 * 1024;
    // Makes the text null.
    void clear() { *this = CompactText(); }

    // By their units, however they are kept; null and empty are equal, as in QString.
    friend bool operator==(const CompactText& a, const CompactText& b) { return a.equals(b); }
    friend bool operator==(const CompactText& a, const QString& b) { return a.equals(CompactText(b)); }
    friend bool operator==(const QString& a, const CompactText& b) { return CompactText(a).equals(b); }

private:
    // How a block keeps its text, held in the low bits of the pointer to it (blocks are 8-aligned),
    // so that a block's header is only its count and size. joined: a Latin-1 text kept as two Latin-1
    // blocks; packed*: a long text's bytes compressed, of the form named once unpacked; uuid: the 16
    // bytes an upper-case UUID's 32 hex digits spell.
    enum class Form : std::uintptr_t {
        latin1,
        utf8,
        utf16,
        joined,
        packedLatin1,
        packedUtf8,
        packedUtf16,
        uuid
    };
    static constexpr std::uintptr_t formBits = 7;
    struct Block;

    Block* block() const { return reinterpret_cast<Block*>(bits_ & ~formBits); }
    Form form() const { return static_cast<Form>(bits_ & formBits); }
    bool equals(const CompactText& other) const;

    std::uintptr_t bits_ = 0; // the block's address and form; 0 for a null text
};

} // namespace tavrine
