#pragma once

#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrine {

// Remembers a value per word, for work that one search repeats for every occurrence of a word
// across many entries. Words are kept in one buffer; the table doubles as it fills.
template <typename Value> class WordMemo {
public:
    // The value for `word`, made by `make(word)` the first time the word is asked for. The
    // reference stays valid until the next call.
    template <typename Make> const Value& get(QStringView word, Make&& make) {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const std::uint64_t hash = hashOf(word);
        for (size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[at];
            if (!slot.used) {
                slot = {hash, static_cast<std::uint32_t>(words_.size()),
                        static_cast<std::uint32_t>(word.size()), true, make(word)};
                words_.append(reinterpret_cast<const char16_t*>(word.utf16()),
                              static_cast<size_t>(word.size()));
                ++count_;
                return slot.value;
            }
            if (slot.hash == hash && wordOf(slot) == word)
                return slot.value;
        }
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        bool used = false;
        Value value{};
    };

    static std::uint64_t hashOf(QStringView word) {
        std::uint64_t hash = 0xcbf29ce484222325u; // FNV-1a
        for (const QChar unit : word)
            hash = (hash ^ unit.unicode()) * 0x100000001b3u;
        return hash;
    }
    QStringView wordOf(const Slot& slot) const {
        return QStringView(words_.data() + slot.offset, static_cast<qsizetype>(slot.length));
    }
    void grow() {
        std::vector<Slot> old(slots_.empty() ? 256 : 2 * slots_.size());
        old.swap(slots_);
        for (Slot& slot : old) {
            if (!slot.used)
                continue;
            size_t at = slot.hash & (slots_.size() - 1);
            while (slots_[at].used)
                at = (at + 1) & (slots_.size() - 1);
            slots_[at] = std::move(slot);
        }
    }

    std::vector<Slot> slots_;
    std::u16string words_;
    size_t count_ = 0;
};

} // namespace tavrine
