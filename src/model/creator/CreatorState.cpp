/*
 * Turns what the form holds into the draft to be saved. outputDraft works on a copy and replaces
 * only the tags, aliases and display, so the form's state stays as typed and the draft can be
 * derived again after each edit. The variant functions change the draft they are given in place.
 */
#include "model/creator/CreatorState.h"

#include "core/text/Uuid.h"

namespace tavrine {

CreatorState CreatorState::initial() {
    CreatorState state;
    state.draft.type = TavrineItemType::command;
    state.draft.commands = {newCommandVariant()};
    return state;
}

TavrineCommand newCommandVariant() {
    return TavrineCommand{newUuidText(), QString(), QString(), QString()};
}

QStringList listFrom(const QString& text) {
    QStringList pieces;
    // For " a, ,b c," the split drops the empty last piece, the blank middle one goes after
    // trimming, and "a" and "b c" remain.
    for (const QStringView piece : QStringView(text).split(u',', Qt::SkipEmptyParts)) {
        const QStringView trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed.toString());
    }
    return pieces;
}

std::optional<TavrineDisplay> displayValue(const std::optional<QString>& selectedIdentityBadgeID,
                                           const QList<IdentityBadgePreset>& badges) {
    if (!selectedIdentityBadgeID)
        return std::nullopt;
    for (const IdentityBadgePreset& badge : badges) {
        if (badge.id == *selectedIdentityBadgeID)
            return badge.display();
    }
    return std::nullopt;
}

TavrineEntryDraft outputDraft(const CreatorState& state, const QList<IdentityBadgePreset>& badges) {
    TavrineEntryDraft draft = state.draft;
    draft.tags = listFrom(state.tagsText);
    draft.aliases = listFrom(state.aliasesText);
    draft.display = displayValue(state.selectedIdentityBadgeID, badges);
    return draft;
}

bool identityChoiceSelected(const std::optional<QString>& selectedIdentityBadgeID,
                            const std::optional<QString>& badgeID) {
    // Two empty optionals compare equal, so the no-identity pill is selected exactly when nothing
    // is chosen.
    return selectedIdentityBadgeID == badgeID;
}

bool canRemoveVariants(const TavrineEntryDraft& draft) {
    return draft.commands.size() > 1;
}

void addVariant(TavrineEntryDraft& draft) {
    draft.commands.push_back(newCommandVariant());
}

void removeVariant(TavrineEntryDraft& draft, qsizetype index) {
    // With two variants, index 0 or 1 is erased and 2 is ignored; erasing at the end position
    // would be undefined.
    if (!canRemoveVariants(draft) || index < 0 || index >= qsizetype(draft.commands.size()))
        return;
    draft.commands.erase(draft.commands.begin() + index);
}

} // namespace tavrine
