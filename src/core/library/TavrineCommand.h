#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace tavrine {

// One variant of a command-group entry.
struct TavrineCommand {
    QString id;
    QString name;
    QString command;
    QString expectedOutput;

    friend bool operator==(const TavrineCommand&, const TavrineCommand&) = default;

    // Appends {"id","name","command","expectedOutput"} as compact UTF-8 JSON; all four are always
    // written.
    void appendJson(QByteArray& out) const;
    // "name" and "command" are required strings; a missing "id" gets a fresh UUID, a missing
    // "expectedOutput" becomes "". Throws DecodingError.
    static TavrineCommand fromJson(const QJsonObject& object);
};

} // namespace tavrine
