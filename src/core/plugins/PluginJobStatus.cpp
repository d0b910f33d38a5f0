/*
 * Translates job statuses to and from the text kept in the ledger's status column. The parser
 * tries each status's rawValue(), so both directions share one spelling.
 */
#include "core/plugins/PluginJobStatus.h"

namespace tavrine {

QString rawValue(PluginJobStatus status) {
    switch (status) {
    case PluginJobStatus::queued:
        return u"queued"_qs;
    case PluginJobStatus::running:
        return u"running"_qs;
    case PluginJobStatus::succeeded:
        return u"succeeded"_qs;
    case PluginJobStatus::failed:
        return u"failed"_qs;
    case PluginJobStatus::timedOut:
        return u"timed-out"_qs;
    case PluginJobStatus::cancelled:
        return u"cancelled"_qs;
    case PluginJobStatus::skipped:
        return u"skipped"_qs;
    case PluginJobStatus::interrupted:
        return u"interrupted"_qs;
    case PluginJobStatus::blocked:
        return u"blocked"_qs;
    }
    // Reached only by a value outside the enumerators; the null string it gives matches no status
    // in the column's CHECK list.
    return {};
}

std::optional<PluginJobStatus> pluginJobStatusFromRaw(QStringView raw) {
    for (const PluginJobStatus status : allPluginJobStatuses)
        if (raw == rawValue(status))
            return status;
    return std::nullopt;
}

} // namespace tavrine
