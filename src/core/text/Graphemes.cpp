#include "core/text/Graphemes.h"

#include "core/text/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace tavrine::text {
namespace {

// Appends the boundaries of an ASCII `piece`, which starts at `offset` of the text, after its first.
void asciiBoundaries(QStringView piece, qsizetype offset, std::vector<qsizetype>& out) {
    for (qsizetype i = 1; i < piece.size(); ++i) {
        if (piece[i] == u'\n' && piece[i - 1] == u'\r')
            continue;
        out.push_back(offset + i);
    }
    if (!piece.isEmpty())
        out.push_back(offset + piece.size());
}

// Creating a break iterator loads rule data; keep one per thread.
icu::BreakIterator& characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !created)
            throw std::runtime_error("ICU character break iterator is unavailable");
        return created;
    }();
    return *iterator;
}

// Appends the boundaries of `piece`, which starts at `offset` of the text, after its first.
void icuBoundaries(QStringView piece, qsizetype offset, std::vector<qsizetype>& out) {
    UErrorCode status = U_ZERO_ERROR;
    UText* utext =
        utext_openUChars(nullptr, reinterpret_cast<const UChar*>(piece.utf16()), piece.size(), &status);
    icu::BreakIterator& iterator = characterIterator();
    iterator.setText(utext, status);
    for (int32_t position = iterator.next(); position != icu::BreakIterator::DONE; position = iterator.next())
        out.push_back(offset + position);
    utext_close(utext);
}

// No rule joins two ASCII characters into one cluster except "\r\n", so the text splits there into
// pieces that can be segmented one by one; only pieces holding other characters need ICU.
bool isAsciiBreak(QStringView text, qsizetype at) {
    const char16_t before = text[at - 1].unicode();
    const char16_t after = text[at].unicode();
    return before < 0x80 && after < 0x80 && !(before == u'\r' && after == u'\n');
}

void mixedBoundaries(QStringView text, std::vector<qsizetype>& out) {
    out.push_back(0);
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start + 1;
        while (end < size && !isAsciiBreak(text, end))
            ++end;
        const QStringView piece = text.mid(start, end - start);
        if (piece.size() == 1 || isAscii(piece))
            asciiBoundaries(piece, start, out);
        else
            icuBoundaries(piece, start, out);
        start = end;
    }
}

} // namespace

Graphemes::Graphemes(QStringView text) {
    assign(text);
}

void Graphemes::assign(QStringView text) {
    text_ = text;
    boundaries_.clear();
    boundaries_.reserve(static_cast<size_t>(text.size()) + 1);
    if (isAscii(text)) {
        boundaries_.push_back(0);
        asciiBoundaries(text, 0, boundaries_);
    } else {
        mixedBoundaries(text, boundaries_);
    }
}

bool Graphemes::isBoundary(qsizetype utf16Offset) const {
    return std::binary_search(boundaries_.begin(), boundaries_.end(), utf16Offset);
}

QStringView Graphemes::mid(qsizetype first, qsizetype n) const {
    const qsizetype begin = offset(first);
    return text_.mid(begin, offset(first + n) - begin);
}

qsizetype Graphemes::indexAtOffset(qsizetype utf16Offset) const {
    const auto it = std::upper_bound(boundaries_.begin(), boundaries_.end(), utf16Offset);
    return std::min(count(), static_cast<qsizetype>(it - boundaries_.begin()) - 1);
}

qsizetype Graphemes::count(QStringView text) {
    if (isAscii(text)) {
        qsizetype n = text.size();
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text[i] == u'\n' && text[i - 1] == u'\r')
                --n;
        return n;
    }
    return Graphemes(text).count();
}

} // namespace tavrine::text
