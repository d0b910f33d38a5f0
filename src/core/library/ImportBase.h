#pragma once

#include "core/library/ImportSummary.h"

#include <QString>

namespace tavrine {

// What the last successful import of the library left: the folder it read, the library's fingerprint
// taken before it read the files, the parser that read them and its summary. Kept with the entries, so
// that a later import of the same folder need only read the files that changed since.
struct ImportBase {
    QString root;
    QString fingerprint;
    QString parser;
    ImportSummary summary;

    friend bool operator==(const ImportBase&, const ImportBase&) = default;
};

} // namespace tavrine
