/*
 * Finds which known bug field a matched text names by trying each label, followed by a colon and a
 * space, as a prefix.
 */
#include "model/panel/BugPreview.h"

#include "core/text/FoldedSearch.h"

#include <array>

namespace tavrine {

BugPreview BugPreview::fromMatchedText(const QString& matchedText) {
    static const std::array<QString, 5> labels{u"Description"_qs, u"Workaround"_qs, u"Resolution"_qs,
                                               u"Expected output"_qs, u"Notes"_qs};
    for (const QString& label : labels) {
        const QString prefix = label + u": "_qs;
        // The text "Notes: see log" gives "Notes" and "see log".
        if (text::hasCharacterPrefix(matchedText, prefix))
            return {label, matchedText.mid(prefix.size())};
    }
    return {u"Match"_qs, matchedText};
}

} // namespace tavrine
