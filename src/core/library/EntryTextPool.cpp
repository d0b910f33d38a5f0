#include "core/library/EntryTextPool.h"

#include <algorithm>

namespace tavrine {

void EntryTextPool::share(TavrineItem& item) {
    shareFolder(item);
    share(item.schema);
    share(item.scriptLanguage);
    share(item.tags);
    share(item.aliases);
    share(item.topics);
    for (TavrineCommand& variant : item.commands) {
        share(variant.name);
        share(variant.expectedOutput);
    }
    if (item.display) {
        share(item.display->label);
        share(item.display->icon);
        share(item.display->svgIcon);
        share(item.display->imageIcon);
        share(item.display->color);
    }
}

void EntryTextPool::shareFolder(TavrineItem& item) {
    if (item.relativePath.isEmpty())
        return;
    const QString source = item.sourcePath.toString();
    const QString relative = item.relativePath.toString();
    const qsizetype folderSize = source.size() - relative.size();
    if (folderSize < 1 || source[folderSize - 1] != u'/' ||
        QStringView(source).sliced(folderSize) != relative)
        return;
    CompactText& folder = compactTexts_[source.first(folderSize)];
    if (folder.isNull())
        folder = CompactText(source.first(folderSize));
    item.sourcePath = CompactText::joined(folder, item.relativePath);
}

void EntryTextPool::share(QString& text) {
    // An empty text holds no memory, and a null one must stay null (QString calls them equal).
    if (text.isEmpty())
        return;
    text = *texts_.insert(text);
}

void EntryTextPool::share(std::optional<QString>& text) {
    if (text)
        share(*text);
}

void EntryTextPool::share(CompactText& text) {
    if (text.isEmpty())
        return;
    const QString key = text.toString();
    if (const auto found = compactTexts_.constFind(key); found != compactTexts_.cend())
        text = *found;
    else
        compactTexts_.insert(key, text);
}

void EntryTextPool::share(CompactList<QString>& list) {
    if (list.isEmpty())
        return;
    // Lists are equal when their texts are, so one that holds an empty text could trade a null text
    // for an empty one; such a list keeps its own.
    if (std::any_of(list.cbegin(), list.cend(), [](const QString& text) { return text.isEmpty(); }))
        return;
    if (const auto found = lists_.constFind(list); found != lists_.cend()) {
        list = *found;
        return;
    }
    QStringList texts = list.toList();
    for (QString& text : texts)
        share(text);
    list = texts;
    lists_.insert(list);
}

} // namespace tavrine
