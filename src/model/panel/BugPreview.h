#pragma once

#include <QString>

#include <optional>

namespace tavrine {

// The part of a bug entry that a result row shows: a label ("Workaround") above a text.
struct BugPreview {
    std::optional<QString> label;
    QString text;

    // Splits a result's matched text of the form "Label: text" for the bug fields a match can
    // name; any other text is labelled "Match" and kept whole.
    static BugPreview fromMatchedText(const QString& matchedText);

    friend bool operator==(const BugPreview&, const BugPreview&) = default;
};

} // namespace tavrine
