#include "core/text/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace tavrine::text {
namespace {

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

void asciiBoundaries(QStringView text, std::vector<qsizetype>& out) {
    out.push_back(0);
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] == u'\n' && text[i - 1] == u'\r')
            continue;
        out.push_back(i);
    }
    if (!text.isEmpty())
        out.push_back(text.size());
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

void icuBoundaries(QStringView text, std::vector<qsizetype>& out) {
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUChars(nullptr, reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    icu::BreakIterator& iterator = characterIterator();
    iterator.setText(utext, status);
    for (int32_t position = iterator.first(); position != icu::BreakIterator::DONE; position = iterator.next())
        out.push_back(position);
    utext_close(utext);
    if (out.empty())
        out.push_back(0);
}

} // namespace

Graphemes::Graphemes(QStringView text) : text_(text) {
    boundaries_.reserve(static_cast<size_t>(text.size()) + 1);
    if (isAscii(text))
        asciiBoundaries(text, boundaries_);
    else
        icuBoundaries(text, boundaries_);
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
