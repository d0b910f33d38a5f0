#pragma once

#include "core/text/CompactText.h"

#include <QByteArray>
#include <QJsonObject>

namespace tavrine {

// One variant of a command-group entry. Its texts are compact: a large library holds tens of
// thousands of variants, each with a UUID.
struct TavrineCommand {
    CompactText id;
    CompactText name;
    CompactText command;
    CompactText expectedOutput;

    friend bool operator==(const TavrineCommand&, const TavrineCommand&) = default;

    // Appends {"id","name","command","expectedOutput"} as compact UTF-8 JSON; all four are always
    // written.
    void appendJson(QByteArray& out) const;
    // The same, decoding the texts into `buffer`, which a writer of many variants reuses.
    void appendJson(QByteArray& out, QString& buffer) const;
    // "name" and "command" are required strings; a missing "id" gets a fresh UUID, a missing
    // "expectedOutput" becomes "". Throws DecodingError.
    static TavrineCommand fromJson(const QJsonObject& object);
};

} // namespace tavrine
