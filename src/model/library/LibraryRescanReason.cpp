/*
 * Folds two rescan requests into one reason and turns a reason into the context of a plugin event,
 * working only on values, so that neither step changes the reasons it is given.
 */
#include "model/library/LibraryRescanReason.h"

#include "core/text/Text.h"
#include "core/text/Uuid.h"

#include <QStringList>

#include <algorithm>

namespace tavrine {
namespace {

// A QSet iterates in no dependable order; sorting gives equal sets equal lists, and so the same
// first id.
QStringList sortedInCodePointOrder(const QSet<QString>& values) {
    QStringList sorted(values.cbegin(), values.cend());
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return text::codePointLess(a, b); });
    return sorted;
}

// The check must come first, as front() on an empty list is undefined and a plugin reason can
// carry no ids.
std::optional<QString> firstOf(const QStringList& values) {
    if (values.isEmpty())
        return std::nullopt;
    return values.front();
}

} // namespace

LibraryRescanReason LibraryRescanReason::merging(const LibraryRescanReason& other) const {
    if (kind == Kind::plugin) {
        if (other.kind != Kind::plugin)
            return *this;
        // Plugins {a} at depth 1 merged with {a, b} at depth 3 give {a, b} at depth 3.
        LibraryRescanReason merged = *this;
        merged.pluginIDs.unite(other.pluginIDs);
        merged.runIDs.unite(other.runIDs);
        merged.causalDepth = std::max(causalDepth, other.causalDepth);
        return merged;
    }
    // This reason is not a plugin's here, so a plugin `other` passes this test and replaces it
    // whole, ids and depth included.
    if (other.kind == Kind::initial && kind != Kind::initial)
        return *this;
    return other;
}

std::optional<PluginEventContext> LibraryRescanReason::eventContext(const QString& fingerprint,
                                                                    Timestamp occurredAt) const {
    PluginEventContext context;
    context.id = newUuidText();
    context.occurredAt = occurredAt;
    context.libraryFingerprint = fingerprint;
    switch (kind) {
    case Kind::initial:
        return std::nullopt;
    case Kind::manual:
    case Kind::librarySelection:
        context.origin = u"user"_qs;
        break;
    case Kind::filesystem:
        context.origin = u"filesystem"_qs;
        break;
    case Kind::plugin: {
        context.origin = u"plugin"_qs;
        const QStringList plugins = sortedInCodePointOrder(pluginIDs);
        const QStringList runs = sortedInCodePointOrder(runIDs);
        // Taken from the sorted list: {b, a} gives a here and a, b below.
        context.originPluginID = firstOf(plugins);
        context.originPluginIDs = plugins;
        context.causalDepth = causalDepth;
        context.causingRunID = firstOf(runs);
        context.causingRunIDs = runs;
        break;
    }
    }
    return context;
}

} // namespace tavrine
