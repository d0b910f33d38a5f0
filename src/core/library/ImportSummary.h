#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tavrine {

// One library file that could not be imported, with the description of its error.
struct ImportIssue {
    QString path;
    QString message;

    QString id() const { return path + message; }
    friend bool operator==(const ImportIssue&, const ImportIssue&) = default;
};

struct ImportSummary {
    std::int64_t importedCount = 0;
    std::vector<ImportIssue> issues; // in the order the walk met the files

    friend bool operator==(const ImportSummary&, const ImportSummary&) = default;
};

} // namespace tavrine
