#pragma once

// The entry creator's state and the draft it derives from it, without any widget: what the form
// holds, how its comma-separated lists and its identity choice become the draft that is validated,
// previewed and saved, and how command variants are added and removed by position.

#include "core/appearance/IdentityBadgePreset.h"
#include "core/library/TavrineEntryDraft.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

struct CreatorState {
    // The form's working copy of the new entry. Fields of the other types are kept when the type
    // changes, so switching back shows what was typed.
    TavrineEntryDraft draft;
    QString tagsText;    // comma-separated
    QString aliasesText; // comma-separated
    // The chosen identity badge's id; none chooses no identity badge.
    std::optional<QString> selectedIdentityBadgeID;
    // The description of the last failed save; cleared only when the next save starts.
    std::optional<QString> errorMessage;
    bool isSaving = false;
    bool showOptionalFields = false;

    friend bool operator==(const CreatorState&, const CreatorState&) = default;

    // A command draft with every text empty and one empty command variant with a fresh id.
    static CreatorState initial();
};

// A new command variant: a fresh upper-case UUID and empty texts.
TavrineCommand newCommandVariant();

// The comma-separated list as its pieces: split at every comma, each trimmed of white space and line
// breaks, empty pieces dropped; order, duplicates, case and inner spaces are kept.
QStringList listFrom(const QString& text);

// The display of the first badge whose id is the chosen one; none when nothing is chosen or no badge
// has that id (a chosen badge deleted meanwhile counts as chosen again if it returns).
std::optional<TavrineDisplay> displayValue(const std::optional<QString>& selectedIdentityBadgeID,
                                           const QList<IdentityBadgePreset>& badges);

// The draft that is validated, previewed and saved: the working draft with its tags and aliases
// taken from the two texts and its display from the chosen badge. Nothing else is trimmed.
TavrineEntryDraft outputDraft(const CreatorState& state, const QList<IdentityBadgePreset>& badges);

// Whether the identity pill of `badgeID` (none: the no-identity pill) is the selected one.
bool identityChoiceSelected(const std::optional<QString>& selectedIdentityBadgeID,
                            const std::optional<QString>& badgeID);

// Command variants, by position. The last variant can never be removed.
bool canRemoveVariants(const TavrineEntryDraft& draft);
void addVariant(TavrineEntryDraft& draft);
// Removes the variant at `index`; does nothing for a position past the end or for the last one left.
void removeVariant(TavrineEntryDraft& draft, qsizetype index);

} // namespace tavrine
