#pragma once

#include "core/Error.h"
#include "core/plugins/PluginAutomationScheduleError.h"

#include <QString>

#include <optional>

namespace tavrine {

// A JSON value of the plugin records did not decode: a key is missing, a value has the wrong type,
// or a value is not allowed. The coding path names where ("commands[0].timeoutSeconds").
class JsonDecodingError : public DecodingError {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    static JsonDecodingError keyNotFound(const QString& codingPath);
    static JsonDecodingError valueNotFound(const QString& codingPath);
    // `expected` completes "must be ...": "a string", "an integer".
    static JsonDecodingError typeMismatch(const QString& codingPath, const QString& expected);
    static JsonDecodingError dataCorrupted(const QString& codingPath, const QString& detail,
                                           std::optional<PluginAutomationScheduleError> underlying = {});

    // The same error, told as a problem of the file at `path`.
    JsonDecodingError inFile(const QString& path) const;

    Kind kind() const { return kind_; }
    const QString& codingPath() const { return codingPath_; }
    // What is wrong, without the place: for a refused schedule, the schedule error's own sentence.
    const QString& detail() const { return detail_; }
    const std::optional<PluginAutomationScheduleError>& underlyingError() const { return underlying_; }

private:
    JsonDecodingError(Kind kind, QString codingPath, QString detail,
                      std::optional<PluginAutomationScheduleError> underlying, const QString& description);

    Kind kind_;
    QString codingPath_;
    QString detail_;
    std::optional<PluginAutomationScheduleError> underlying_;
};

} // namespace tavrine
