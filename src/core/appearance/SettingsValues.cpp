/*
 * Reads settings values by their stored type, so that a value of the wrong type counts as absent
 * instead of being converted.
 */
#include "core/appearance/SettingsValues.h"

#include <QVariant>

namespace tavrine {

std::optional<QString> settingsString(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toString();
    // A missing key gives an invalid variant and ends here too, as do booleans and lists.
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> settingsData(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

} // namespace tavrine
