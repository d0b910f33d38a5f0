#include "model/panel/CommandGroupVariants.h"

#include "core/text/FoldedSearch.h"
#include "core/text/Text.h"

#include <algorithm>

namespace tavrine {
namespace {

// A name match says more about which variant the user wants than a match inside a command line.
constexpr int nameMatchPoints = 3;
constexpr int commandMatchPoints = 2;

// The engine marks a text window cut from a longer field with "..." at the cut ends.
QString withoutWindowMarks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u'.')
        ++begin;
    while (end > begin && text[end - 1] == u'.')
        --end;
    return text.mid(begin, end - begin);
}

// Case-insensitive containment of whole characters; nothing contains the empty text, and the empty
// text contains nothing (else a bare "..." window would count for every variant).
bool containsIgnoringCase(const QString& text, const QString& part) {
    if (text.isEmpty() || part.isEmpty())
        return false;
    return text::containsCharacters(text::foldCase(text), text::foldCase(part));
}

} // namespace

int commandRelevance(const TavrineCommand& command, const std::vector<SearchMatch>& matches) {
    int points = 0;
    const QString name = command.name;
    const QString line = command.command;
    for (const SearchMatch& match : matches) {
        if (match.field == SearchField::commandName) {
            if (containsIgnoringCase(name, withoutWindowMarks(match.text)))
                points += nameMatchPoints;
        } else if (match.field == SearchField::commandBody) {
            const QString text = withoutWindowMarks(match.text);
            if (containsIgnoringCase(line, text) || containsIgnoringCase(text, line))
                points += commandMatchPoints;
        }
    }
    return points;
}

std::vector<TavrineCommand> orderedCommands(const std::vector<TavrineCommand>& commands,
                                            const std::vector<SearchMatch>& matches) {
    std::vector<std::pair<int, const TavrineCommand*>> scored;
    scored.reserve(commands.size());
    for (const TavrineCommand& command : commands)
        scored.emplace_back(commandRelevance(command, matches), &command);
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<TavrineCommand> ordered;
    ordered.reserve(scored.size());
    for (const auto& [points, command] : scored)
        ordered.push_back(*command);
    return ordered;
}

CommandGroupVariants commandGroupVariants(const std::vector<TavrineCommand>& commands,
                                          const std::vector<SearchMatch>& matches,
                                          std::int64_t previewLimit) {
    const std::int64_t limit = std::max<std::int64_t>(previewLimit, 0);
    const auto count = static_cast<std::int64_t>(commands.size());
    CommandGroupVariants variants{orderedCommands(commands, matches), 0};
    if (count > limit) {
        variants.shown.resize(static_cast<size_t>(limit));
        variants.hiddenCount = count - limit;
    }
    return variants;
}

QString moreVariantsText(std::int64_t hiddenCount) {
    return u'+' + QString::number(hiddenCount) + u" more"_qs;
}

} // namespace tavrine
