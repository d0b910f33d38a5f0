#pragma once

#include "model/ports/PluginManagerPort.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavrine {

// Why a rescan of the library runs. Requests made while one runs merge into one pending reason.
struct LibraryRescanReason {
    enum class Kind { initial, manual, librarySelection, filesystem, plugin };

    Kind kind = Kind::initial;
    // For plugin: the plugins and runs that wrote the library, and the depth of the causal chain.
    QSet<QString> pluginIDs;
    QSet<QString> runIDs;
    std::int64_t causalDepth = 0;

    static LibraryRescanReason initial() { return {Kind::initial, {}, {}, 0}; }
    static LibraryRescanReason manual() { return {Kind::manual, {}, {}, 0}; }
    static LibraryRescanReason librarySelection() { return {Kind::librarySelection, {}, {}, 0}; }
    static LibraryRescanReason filesystem() { return {Kind::filesystem, {}, {}, 0}; }
    static LibraryRescanReason plugin(QSet<QString> pluginIDs, QSet<QString> runIDs,
                                      std::int64_t causalDepth) {
        return {Kind::plugin, std::move(pluginIDs), std::move(runIDs), causalDepth};
    }

    friend bool operator==(const LibraryRescanReason&, const LibraryRescanReason&) = default;

    // The reason that stands for this one and `other`, requested after it: a plugin reason wins over any
    // other, and two pool their ids and keep the greater depth; otherwise the newer reason wins, except
    // that initial never replaces another.
    LibraryRescanReason merging(const LibraryRescanReason& other) const;

    // The library-changed event this rescan announces, with a fresh id: none for the initial load;
    // origin "user" for a manual rescan or a library choice, "filesystem" for the folder watch and
    // "plugin", with the causing plugins and runs in code-point order, for a plugin's write.
    std::optional<PluginEventContext> eventContext(const QString& fingerprint, Timestamp occurredAt) const;
};

} // namespace tavrine
