/*
 * Holds the pure rules for naming, merging and reporting automation work. The key functions build
 * strings from ids, so equal input gives an equal key. mergedLibraryEvent() folds two library
 * events into one, with unitedIDs() joining their lists and namesOriginPlugins() deciding whose
 * origin counts. The remaining functions translate a run's status and make a raw value readable.
 */
#include "model/plugins/PluginAutomationRules.h"

#include "core/text/Text.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tavrine::automation {
namespace {

// The ids of both lists and both single ids, without repeats, in code-point order; none when empty.
std::optional<QStringList> unitedIDs(const std::optional<QStringList>& a, const std::optional<QString>& aOne,
                                     const std::optional<QStringList>& b,
                                     const std::optional<QString>& bOne) {
    QStringList ids = a.value_or(QStringList()) + b.value_or(QStringList());
    if (aOne)
        ids.append(*aOne);
    if (bOne)
        ids.append(*bOne);
    // Sorting also brings equal ids together, which std::unique needs, as it drops adjacent
    // repeats only. The list "b", "a" with the single id "b" becomes "a", "b".
    std::sort(ids.begin(), ids.end(),
              [](const QString& x, const QString& y) { return text::codePointLess(x, y); });
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

// A list that is present but empty names no plugin.
bool namesOriginPlugins(const PluginEventContext& event) {
    return event.originPluginID || (event.originPluginIDs && !event.originPluginIDs->isEmpty());
}

} // namespace

QString commandKey(const QString& pluginID, const QString& commandID) {
    return pluginID + u':' + commandID;
}

QString automationID(const QString& pluginID, const QString& triggerID) {
    return pluginID + u':' + triggerID;
}

// A scheduled run is identified by its planned time and ignores `eventID`, so two events for the
// same second share a key. A time of 1700.75 is floored to 1700 and ends the key with
// "scheduled:1700000".
QString dedupeKey(const QString& automationID, PluginTriggerEvent event, Timestamp scheduledFor,
                  const QString& eventID) {
    if (event != PluginTriggerEvent::scheduled)
        return automationID + u":event:"_qs + eventID;
    const double milliseconds = std::floor(scheduledFor) * 1000.0;
    // 2^63: the first value a 64-bit integer cannot hold.
    constexpr double limit = 9223372036854775808.0;
    // The range is checked before the cast, because converting a double that does not fit a 64-bit
    // integer is undefined behaviour. Values outside it, infinities and NaN are formatted as
    // doubles instead.
    const QString number = std::isfinite(milliseconds) && std::abs(milliseconds) < limit
                               ? QString::number(static_cast<qint64>(milliseconds))
                               : QString::number(milliseconds, 'f', 0);
    return automationID + u":scheduled:"_qs + number;
}

// Where a field holds one value, the incoming event wins and the waiting one fills the gaps; lists
// are united.
PluginEventContext mergedLibraryEvent(const PluginEventContext& waiting, const PluginEventContext& incoming) {
    PluginEventContext merged;
    merged.id = incoming.id;
    // The waiting origin survives only if that event names plugins and the incoming one does not,
    // so a plugin's part in the change is not lost to a later event without one.
    merged.origin =
        namesOriginPlugins(incoming) || !namesOriginPlugins(waiting) ? incoming.origin : waiting.origin;
    merged.originPluginID = incoming.originPluginID ? incoming.originPluginID : waiting.originPluginID;
    // The single ids go into the list too, so the waiting plugin is still recorded when
    // originPluginID takes the incoming one.
    merged.originPluginIDs = unitedIDs(waiting.originPluginIDs, waiting.originPluginID,
                                       incoming.originPluginIDs, incoming.originPluginID);
    merged.occurredAt = std::max(waiting.occurredAt, incoming.occurredAt);
    merged.scheduledFor = incoming.scheduledFor ? incoming.scheduledFor : waiting.scheduledFor;
    merged.libraryFingerprint =
        incoming.libraryFingerprint ? incoming.libraryFingerprint : waiting.libraryFingerprint;
    merged.changedPaths = unitedIDs(waiting.changedPaths, std::nullopt, incoming.changedPaths, std::nullopt)
                              .value_or(QStringList());
    // Taking the larger depth means that a merge cannot shorten a chain of causes.
    merged.causalDepth = std::max(waiting.causalDepth, incoming.causalDepth);
    merged.causingRunID = incoming.causingRunID ? incoming.causingRunID : waiting.causingRunID;
    merged.causingRunIDs =
        unitedIDs(waiting.causingRunIDs, waiting.causingRunID, incoming.causingRunIDs, incoming.causingRunID);
    merged.changedPathsWereTruncated =
        waiting.changedPathsWereTruncated || incoming.changedPathsWereTruncated;
    return merged;
}

PluginJobStatus jobStatus(PluginRunStatus status) {
    switch (status) {
    case PluginRunStatus::succeeded:
        return PluginJobStatus::succeeded;
    case PluginRunStatus::failed:
        return PluginJobStatus::failed;
    case PluginRunStatus::timedOut:
        return PluginJobStatus::timedOut;
    case PluginRunStatus::cancelled:
        return PluginJobStatus::cancelled;
    case PluginRunStatus::skipped:
        return PluginJobStatus::skipped;
    case PluginRunStatus::blocked:
        return PluginJobStatus::blocked;
    }
    // Reached only by a value outside the enumerators, which is reported as a failure.
    return PluginJobStatus::failed;
}

// "timed-out" becomes "Timed Out". Only the first letter of a word changes, and empty parts are
// kept, so a double hyphen leaves two spaces.
QString titleCaseWords(const QString& rawValue) {
    QStringList words = rawValue.split(u'-');
    for (QString& word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1);
    return words.join(u' ');
}

} // namespace tavrine::automation
