#pragma once

#include "core/Error.h"
#include "core/plugins/PluginJobStatus.h"

#include <QString>

namespace tavrine {

// What the automation job ledger refuses: a record it will not enqueue, a job it does not hold, a
// move its state machine does not allow, a stored value it cannot read.
class PluginJobStoreError : public Error {
public:
    enum class Kind { invalidRecord, jobNotFound, invalidTransition, invalidStoredValue };

    // The sentence itself.
    static PluginJobStoreError invalidRecord(const QString& sentence);
    // "Plugin job <id> was not found."
    static PluginJobStoreError jobNotFound(const QString& jobID);
    // "Plugin job <id> cannot move from <from> to <to>."
    static PluginJobStoreError invalidTransition(const QString& jobID, PluginJobStatus from,
                                                 PluginJobStatus to);
    // "Plugin job data contains an invalid <column> value: <value>."
    static PluginJobStoreError invalidStoredValue(const QString& column, const QString& value);

    Kind kind() const { return kind_; }

    friend bool operator==(const PluginJobStoreError& a, const PluginJobStoreError& b) {
        return a.kind_ == b.kind_ && a.description() == b.description();
    }

private:
    PluginJobStoreError(Kind kind, const QString& description);

    Kind kind_;
};

} // namespace tavrine
