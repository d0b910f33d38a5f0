#pragma once

#include "core/library/TavrineItem.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace tavrine {

// One copy of each text and list that many entries repeat (tags, topics, aliases, schema, script
// language, badge overrides): an entry given to share() then holds the pool's copy, which Qt shares
// implicitly, instead of one of its own. A large library repeats a few hundred tags and folders a
// hundred thousand times. The pool only replaces values by equal ones; an entry changed later
// detaches as any Qt value does. Meant to live for one pass over many entries, on one thread: the
// import and every read of stored entries each pass their entries through one.
class EntryTextPool {
public:
    void share(TavrineItem& item);

    // The pool's copy of a text equal to `text`; an empty text is left as it is (null or not).
    void share(QString& text);
    void share(std::optional<QString>& text);
    void share(CompactText& text);
    // The pool's copy of an equal list, whose texts are themselves shared.
    void share(CompactList<QString>& list);

private:
    // An entry's source path is nearly always the library folder, "/" and its relative path: it then
    // holds the pool's folder and the relative path's own bytes instead of a copy of both.
    void shareFolder(TavrineItem& item);

    QSet<QString> texts_;
    QSet<CompactList<QString>> lists_;
    QHash<QString, CompactText> compactTexts_;
};

} // namespace tavrine
