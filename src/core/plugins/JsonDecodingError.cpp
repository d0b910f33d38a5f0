/*
 * Builds the errors for JSON that does not decode, each with a short detail that leaves out the
 * place and a full description that names it. The static factories write both texts and hand them
 * to the private constructor, which passes the description to the DecodingError base and keeps the
 * other parts.
 */
#include "core/plugins/JsonDecodingError.h"

#include "core/text/Text.h"

namespace tavrine {

JsonDecodingError::JsonDecodingError(Kind kind, QString codingPath, QString detail,
                                     std::optional<PluginAutomationScheduleError> underlying,
                                     const QString& description)
    : DecodingError(description)
    , kind_(kind)
    , codingPath_(std::move(codingPath))
    , detail_(std::move(detail))
    , underlying_(std::move(underlying)) {}

JsonDecodingError JsonDecodingError::keyNotFound(const QString& codingPath) {
    const QString detail = u"is missing."_qs;
    return {Kind::keyNotFound, codingPath, detail, std::nullopt, text::quoted(codingPath) + u' ' + detail};
}

JsonDecodingError JsonDecodingError::valueNotFound(const QString& codingPath) {
    const QString detail = u"is null."_qs;
    return {Kind::valueNotFound, codingPath, detail, std::nullopt, text::quoted(codingPath) + u' ' + detail};
}

JsonDecodingError JsonDecodingError::typeMismatch(const QString& codingPath, const QString& expected) {
    const QString detail = u"must be "_qs + expected + u'.';
    // An empty path stands for the root value, so this reads "The document must be an array of
    // objects."
    const QString place = codingPath.isEmpty() ? u"The document"_qs : text::quoted(codingPath);
    return {Kind::typeMismatch, codingPath, detail, std::nullopt, place + u' ' + detail};
}

JsonDecodingError JsonDecodingError::dataCorrupted(const QString& codingPath, const QString& detail,
                                                   std::optional<PluginAutomationScheduleError> underlying) {
    // With no path to name, the detail is the whole description and has to read as a sentence by
    // itself.
    const QString description =
        codingPath.isEmpty() ? detail : text::quoted(codingPath) + u" is invalid: "_qs + detail;
    return {Kind::dataCorrupted, codingPath, detail, std::move(underlying), description};
}

// Only the description gains the file prefix; detail() and codingPath() stay as they were. Calling
// this on its own result would add a second prefix.
JsonDecodingError JsonDecodingError::inFile(const QString& path) const {
    return {kind_, codingPath_, detail_, underlying_, path + u" could not be decoded: "_qs + description()};
}

} // namespace tavrine
