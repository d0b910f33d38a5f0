#pragma once

// What the creator's footer shows under the form: one state line (the last save's error, else the
// draft's first problem, else that it is ready), the file the entry would become, relative to the
// library folder, and which of Cancel and Create can be pressed.

#include "core/library/TavrineEntryDraft.h"

#include <QString>

#include <optional>

namespace tavrine {

struct CreatorStateLine {
    enum class Kind {
        error,      // the last save failed: its description, in red, on at most two lines
        validation, // the draft's first problem, in the secondary colour
        ready,      // "Ready to create", in green
    };
    Kind kind = Kind::ready;
    QString text;

    friend bool operator==(const CreatorStateLine&, const CreatorStateLine&) = default;
};

struct CreatorFooterState {
    CreatorStateLine stateLine;
    // The destination file relative to the library folder ("Commands/entry.md"); empty without a
    // library folder.
    QString destination;
    bool createEnabled = false;
    bool cancelEnabled = true;

    friend bool operator==(const CreatorFooterState&, const CreatorFooterState&) = default;
};

inline const QString creatorReadyText = u"Ready to create"_qs;

CreatorStateLine creatorStateLine(const std::optional<QString>& errorMessage,
                                  const std::optional<QString>& validationMessage);

// The destination path shown relative to the library folder: the folder's path and the "/" after it
// are taken off the front once. A path outside the folder is shown whole.
QString creatorDestinationText(const QString& destinationPath, const QString& rootPath);

// Create needs a valid draft and no save under way. Cancel is refused only while a save runs: a fresh,
// still invalid draft can always be abandoned.
bool creatorCreateEnabled(bool isSaving, const std::optional<QString>& validationMessage);
bool creatorCancelEnabled(bool isSaving);

// The footer for a draft about to be saved into `rootPath` (none: no library folder). Asks the file
// system which file name is free, as saving would.
CreatorFooterState creatorFooterState(const TavrineEntryDraft& outputDraft,
                                      const std::optional<QString>& errorMessage, bool isSaving,
                                      const std::optional<QString>& rootPath);

// The status line's text for a save that failed once no creator was left to show it.
QString creationFailedStatus(const QString& description);

} // namespace tavrine
