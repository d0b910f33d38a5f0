// The search engine on any query: NativeSearchStore::search over a small store of varied entries
// never fails, returns at most the limit, each entry once, best first, and highlight ranges that lie
// in order inside their texts.
//
// Input: the query as UTF-8 (bytes that are not UTF-8 become replacement characters, as text typed
// into the panel never holds them).

#include "core/library/TavrineItem.h"
#include "core/search/NativeSearchStore.h"
#include "core/text/Uuid.h"

#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tavrine;

namespace {

// Aborts instead of returning, so that a fuzzing engine or a replay run sees a broken rule as a
// crash on that input. Unlike assert, it stays active when NDEBUG is defined.
void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "search invariant broken: %s\n", what);
        std::abort();
    }
}

// The topics come from the folders of the path: "Commands/Containers/docker-ps.md" gives Commands
// and Containers, and a bare file name gives none. The id is new on each call, so it differs from
// run to run. The modification time is the same for every entry, so it cannot tell two of them
// apart.
TavrineItem entry(TavrineItemType type, const QString& name, const QString& relativePath) {
    TavrineItem item;
    item.id = newUuidText();
    item.schema = u"tavrine/v1"_qs;
    item.type = type;
    item.relativePath = relativePath;
    item.sourcePath = u"/library/"_qs + relativePath;
    QStringList folders = relativePath.split(u'/');
    folders.removeLast();
    item.topics = folders;
    item.name = name;
    item.modifiedAt = 1714559400;
    return item;
}

// Six hand-made entries, each filling other fields, and 40 generated ones. The 46 together exceed
// both limits the harness asks for, so a broad query has more to match than it may return.
std::vector<TavrineItem> entries() {
    std::vector<TavrineItem> items;
    TavrineItem docker = entry(TavrineItemType::command, u"List running containers"_qs,
                               u"Commands/Containers/docker-ps.md"_qs);
    docker.command = u"docker ps --format '{{.Names}}'"_qs;
    docker.aliases = {u"dps"_qs};
    docker.tags = {u"docker"_qs, u"containers"_qs};
    docker.display = TavrineDisplay{u"DKR"_qs, std::nullopt, std::nullopt, std::nullopt, u"#1d63ed"_qs};
    items.push_back(docker);

    TavrineItem bug = entry(TavrineItemType::bug, u"Login fails after update"_qs, u"Bugs/4711.md"_qs);
    bug.bugID = u"BUG-4711"_qs;
    bug.workaround = u"Clear the token cache and sign in again."_qs;
    bug.resolution = u"Fixed in 2.3.1"_qs;
    items.push_back(bug);

    TavrineItem group = entry(TavrineItemType::commandGroup, u"Git log views"_qs, u"Groups/git-log.md"_qs);
    group.commands = {{newUuidText(), u"One line"_qs, u"git log --oneline"_qs, {}},
                      {newUuidText(), u"Graph"_qs, u"git log --graph --decorate --all"_qs, u"* abc"_qs}};
    items.push_back(group);

    TavrineItem script = entry(TavrineItemType::script, u"Nightly backup"_qs, u"Scripts/backup.md"_qs);
    script.scriptLanguage = u"bash"_qs;
    script.script = u"#!/bin/bash\nrsync -a --delete ~/notes/ /mnt/backup/notes/\n"_qs;
    items.push_back(script);

    TavrineItem note =
        entry(TavrineItemType::note, u"\u00dcber Zeichen"_qs, u"Notes/Caf\u00e9/\u00fcber.md"_qs);
    note.tags = {u"Stra\u00dfe"_qs, u"\u65e5\u672c\u8a9e"_qs};
    note.notes =
        u"Ein Absatz: \u00e4\u00f6\u00fc \u00df. Cafe\u0301 na\u00efve \u0391\u03b8\u03ae\u03bd\u03b1 "
        u"\u041c\u043e\u0441\u043a\u0432\u0430 \U0001F600 \u2018quoted\u2019 \u2013 dash."_qs;
    items.push_back(note);

    TavrineItem longNote = entry(TavrineItemType::note, u"A long note"_qs, u"Notes/long.md"_qs);
    // Repeats the same words 200 times in one text, with only the number changing, so that a query
    // such as "kubectl" has many places to highlight in a single entry.
    for (int i = 0; i < 200; ++i)
        longNote.notes =
            longNote.notes.toString() + u"word%1 kubectl get pods -n kube-system \u00e9t\u00e9 "_qs.arg(i);
    items.push_back(longNote);

    const QStringList words = {u"deploy"_qs, u"status"_qs,  u"config"_qs,     u"restart"_qs,
                               u"logs"_qs,   u"network"_qs, u"\u00e9cole"_qs, u"\u0434\u043e\u043c"_qs};
    // Small remainders make the entries share words while i keeps names and paths distinct. For i
    // = 7 the name joins words[7] and words[2] with 7, the path is "Generated/status/item-7.md",
    // the command is "tool deploy --flag=7" and the tag is words[1], "status".
    for (int i = 0; i < 40; ++i) {
        TavrineItem item =
            entry(i % 2 ? TavrineItemType::command : TavrineItemType::note,
                  words[i % words.size()] + u' ' + words[(i / 3) % words.size()] + u" %1"_qs.arg(i),
                  u"Generated/%1/item-%2.md"_qs.arg(words[i % 3]).arg(i));
        if (i % 2)
            item.command = u"tool "_qs + words[(i + 1) % words.size()] + u" --flag=%1"_qs.arg(i);
        else
            item.notes = u"Notes about "_qs + words[(i + 5) % words.size()];
        item.tags = {words[(i + 2) % words.size()]};
        items.push_back(item);
    }
    return items;
}

// The folder is declared before the store because members are destroyed in reverse order: the
// store has to go before the directory holding its database is removed.
struct Library {
    QTemporaryDir folder;
    std::unique_ptr<NativeSearchStore> store;

    Library() {
        require(folder.isValid(), "no temporary folder");
        store = std::make_unique<NativeSearchStore>(folder.path() + u"/tavrine.sqlite"_qs);
        store->replaceAll(entries());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept for the later ones, since filling a database for each
    // query would slow the run. The inputs only search it, so one does not change the entries
    // another sees.
    static Library library;
    // The size is passed on because the bytes have no terminating zero and may hold zeros
    // themselves.
    const QString query =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const std::int64_t limit : {std::int64_t(3), std::int64_t(20)}) {
        // No exception is caught here, so a query that makes the search throw ends the run as a
        // failure.
        const std::vector<SearchResult> results = library.store->search(query, limit);
        require(static_cast<std::int64_t>(results.size()) <= limit, "more results than the limit");
        QSet<QString> seen;
        for (std::size_t r = 0; r < results.size(); ++r) {
            const SearchResult& result = results[r];
            require(!seen.contains(result.id), "an entry twice");
            seen.insert(result.id);
            // Checked before the order, because any comparison with NaN is false and would be
            // reported as a wrong order. Equal scores are allowed.
            require(std::isfinite(result.score), "a score that is not a number");
            require(r == 0 || results[r - 1].score >= result.score, "results not best first");
            for (const SearchMatch& match : result.matches) {
                // Starts at -1 for each match so that a first range may begin at 0. After a range
                // at 0 of length 3 the end is 3: a next range at 3 touches it and fails, one at 4
                // passes.
                std::int64_t previousEnd = -1;
                for (const SearchTextRange& range : match.ranges) {
                    require(range.location >= 0 && range.length > 0, "an empty or negative highlight range");
                    require(range.location + range.length <= match.text.size(),
                            "a highlight range past its text");
                    require(range.location > previousEnd,
                            "highlight ranges out of order, overlapping or touching");
                    previousEnd = range.location + range.length;
                }
            }
        }
    }
    return 0;
}
