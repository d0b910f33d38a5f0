/*
 * Builds the footer from the draft, the last save's error, the saving flag and the library folder.
 * creatorFooterState validates the draft once and hands that result to both the state line and the
 * Create button, so the two cannot disagree. An error hides the validation text but does not
 * disable Create, so a failed save can be tried again.
 */
#include "model/creator/CreatorFooterState.h"

#include "core/library/MarkdownEntryWriter.h"

namespace tavrine {

CreatorStateLine creatorStateLine(const std::optional<QString>& errorMessage,
                                  const std::optional<QString>& validationMessage) {
    if (errorMessage)
        return {CreatorStateLine::Kind::error, *errorMessage};
    if (validationMessage)
        return {CreatorStateLine::Kind::validation, *validationMessage};
    return {CreatorStateLine::Kind::ready, creatorReadyText};
}

QString creatorDestinationText(const QString& destinationPath, const QString& rootPath) {
    // An empty root would make the prefix "/" and cut the first slash off an absolute path.
    if (rootPath.isEmpty())
        return destinationPath;
    // Only the leading folder is the library: a topic folder may repeat its path further on.
    const QString prefix = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';
    // With the root "/lib", "/lib/Commands/a.md" becomes "Commands/a.md", while the slash in the
    // prefix keeps "/library/a.md" whole.
    if (destinationPath.startsWith(prefix))
        return destinationPath.mid(prefix.size());
    return destinationPath;
}

bool creatorCreateEnabled(bool isSaving, const std::optional<QString>& validationMessage) {
    return !isSaving && !validationMessage;
}

bool creatorCancelEnabled(bool isSaving) {
    return !isSaving;
}

CreatorFooterState creatorFooterState(const TavrineEntryDraft& outputDraft,
                                      const std::optional<QString>& errorMessage, bool isSaving,
                                      const std::optional<QString>& rootPath) {
    const std::optional<QString> validation = outputDraft.validationMessage();
    CreatorFooterState footer;
    footer.stateLine = creatorStateLine(errorMessage, validation);
    if (rootPath)
        footer.destination =
            creatorDestinationText(MarkdownEntryWriter().destinationPath(outputDraft, *rootPath), *rootPath);
    footer.createEnabled = creatorCreateEnabled(isSaving, validation);
    footer.cancelEnabled = creatorCancelEnabled(isSaving);
    return footer;
}

QString creationFailedStatus(const QString& description) {
    return u"Could not create the entry: "_qs + description;
}

} // namespace tavrine
