#pragma once

#include "core/library/TavrineItem.h"
#include "core/search/QueryNormalizer.h"
#include "core/search/SearchField.h"
#include "core/search/private/IndexPosting.h"
#include "core/search/private/PostingKinds.h"
#include "core/search/private/WordPairFilter.h"
#include "core/text/TextRange.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tavrine {

// An exact-map key: trimmed, lower-cased, NFC.
QString exactKey(const QString& text);

// The keys an entry is filed under in the exact maps and the filter map.
struct ExactKeys {
    QString name;
    QStringList aliases; // the display label first
    QStringList bugIDs;
    QStringList tagsAndTopics;
};
ExactKeys exactKeys(const TavrineItem& item, const QueryNormalizer& normalizer);

// Everything the index files of one entry that can be worked out without the index.
struct PreparedIndexEntry {
    std::shared_ptr<const TavrineItem> item;
    ExactKeys keys;
    SearchFieldSet present = 0; // presentFields()
    WordPairFilter wordPairs;
    std::optional<QCollatorSortKey> nameKey; // text::localizedCaseInsensitiveKey(name)
    std::uint64_t namePrefix = 0;            // text::caseFoldedOrderPrefix(name)
    bool foldsWithinTokens = true;           // of every searchable text
    // The entry's postings, one per token, in the preparer's postings() in the order the tokens
    // first appear in the entry's texts.
    std::size_t firstPosting = 0;
    std::size_t postingCount = 0;
};

// Works out entries for the index apart from it, so that several threads can each prepare a share
// of a large library while one files them in order. Numbers the tokens it meets in its own order and
// widens each distinct raw run of token characters into its variants once: a library repeats its
// words many times. One preparer serves one thread at a time.
class IndexEntryPreparer {
public:
    struct TokenPosting {
        std::uint32_t token = 0;    // this preparer's number, tokenText() gives its text
        PostingKindNumber kind = 0; // this preparer's number, kinds() gives the kind
    };

    PreparedIndexEntry prepare(std::shared_ptr<const TavrineItem> entry, const QueryNormalizer& normalizer);

    const std::vector<TokenPosting>& postings() const { return postings_; }
    // Forgets the postings of the entries prepared so far; token numbers stay.
    void clearPostings() { postings_.clear(); }
    const QString& tokenText(std::uint32_t token) const { return texts_[token]; }
    // Whether a run this preparer met ended in "-" or "_" right after the token, which trimming cut off.
    bool cutBeforeJoiner(std::uint32_t token) const { return cutBeforeJoiner_[token] != 0; }
    std::uint32_t tokenCount() const { return static_cast<std::uint32_t>(texts_.size()); }
    // The kinds of the postings this preparer made, numbered in its own order.
    const PostingKinds& kinds() const { return kinds_; }

private:
    // Marks a variant number as the token itself.
    static constexpr std::uint32_t directMark = std::uint32_t{1} << 31;

    std::uint32_t number(const QString& text);
    const std::vector<std::uint32_t>& variantNumbers(QStringView run);

    QHash<QString, std::uint32_t> numbers_;              // token text to number
    std::vector<QString> texts_;                         // by number
    std::vector<char> cutBeforeJoiner_;                  // by number
    QHash<QString, std::vector<std::uint32_t>> widened_; // raw run to its variants' numbers
    std::vector<text::TextRange> runs_;
    // The strongest posting of each token of the entry being prepared.
    std::vector<std::size_t> bestStamps_; // by number: the entry whose best is held
    std::vector<PostingKind> best_;       // by number
    std::vector<std::uint32_t> touched_;  // the entry's tokens
    std::size_t stamp_ = 0;
    std::vector<TokenPosting> postings_;
    PostingKinds kinds_;
};

} // namespace tavrine
