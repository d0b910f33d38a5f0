#include "core/search/CharacterDistance.h"

#include "core/text/Graphemes.h"
#include "core/text/Text.h"

#include <algorithm>

namespace tavrine {

std::vector<QString> composedCharacters(QStringView text) {
    const text::Graphemes graphemes(text);
    std::vector<QString> out;
    out.reserve(static_cast<size_t>(graphemes.count()));
    for (qsizetype i = 0; i < graphemes.count(); ++i) {
        const QStringView character = graphemes.at(i);
        out.push_back(character.size() == 1 && character[0].unicode() < 0x80
                          ? character.toString()
                          : text::nfc(character.toString()));
    }
    return out;
}

std::int64_t characterDistance(const std::vector<QString>& a, const std::vector<QString>& b) {
    if (a.empty())
        return static_cast<std::int64_t>(b.size());
    if (b.empty())
        return static_cast<std::int64_t>(a.size());
    std::vector<std::int64_t> previous(b.size() + 1);
    std::vector<std::int64_t> current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = static_cast<std::int64_t>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<std::int64_t>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const std::int64_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace tavrine
