#pragma once

// How the appearance stores read settings values, as the platform's typed lookups read them.

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <optional>

namespace tavrine {

// A string, or a number as its decimal text; anything else, or nothing, gives none.
std::optional<QString> settingsString(const QSettings& settings, const QString& key);
// A data value: only bytes stored as bytes. A string under the key is not data.
std::optional<QByteArray> settingsData(const QSettings& settings, const QString& key);

} // namespace tavrine
