/*
 * Puts together the sentences of the status line from fixed English openings and the name, count
 * or description passed in. The functions keep no state, and callers pass exceptions through
 * describe() to get the text to show.
 */
#include "model/StatusTexts.h"

#include "core/Error.h"
#include "model/CountedNoun.h"

namespace tavrine::status {

QString indexed(std::int64_t items) {
    return u"Indexed "_qs + countedNoun(items, u"item"_qs, u"items"_qs);
}

QString indexed(std::int64_t items, std::int64_t issues) {
    // Only a count of exactly zero drops the second half of the sentence.
    if (issues == 0)
        return indexed(items);
    return indexed(items) + u" with "_qs + countedNoun(issues, u"issue"_qs, u"issues"_qs);
}

QString created(const QString& name) {
    return u"Created "_qs + name;
}

QString searchFailed(const QString& description) {
    return u"Search failed: "_qs + description;
}

QString importFailed(const QString& description) {
    return u"Import failed: "_qs + description;
}

QString couldNotSaveDirectoryPermission(const QString& description) {
    return u"Could not save directory permission: "_qs + description;
}

QString couldNotClearIndex(const QString& description) {
    return u"Could not clear index: "_qs + description;
}

QString couldNotChangeLaunchAtLogin(const QString& description) {
    return u"Could not change launch at login: "_qs + description;
}

QString describe(const std::exception& error) {
    // The cast of a pointer yields null for a foreign exception instead of throwing, so any other
    // std::exception falls through to what(), read as UTF-8.
    if (const auto* own = dynamic_cast<const Error*>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

QString unableToStart(const QString& description) {
    return u"Unable to start tavrine: "_qs + description;
}

} // namespace tavrine::status
