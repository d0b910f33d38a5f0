#pragma once

#include "core/library/ImportSummary.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tavrine {

// What the last successful import of the library left: the folder it read, the library's fingerprint
// taken before it read the files, the parser that read them and its summary. Kept with the entries, so
// that a later import of the same folder need only read the files that changed since.
struct ImportBase {
    QString root;
    QString fingerprint;
    QString parser;
    ImportSummary summary;
    // The stamps of the library's files (what no edit leaves as it was, not even one that keeps a file's time
    // and size) as they were when every file whose stamp has not changed since was last read. None when
    // saving: keep the stored ones, which an import of a few changed files leaves true.
    std::optional<QByteArray> stamps;

    friend bool operator==(const ImportBase&, const ImportBase&) = default;
};

} // namespace tavrine
