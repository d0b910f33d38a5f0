#pragma once

// What the entry detail overlay shows of an entry, by its type: the parts of its body in order,
// the Notes section after them, the line of metadata under its name, and what each copy control
// copies. A text is shown when it has any character (white space counts); an optional field when
// it holds a value, even an empty one; a list when it has elements. The script's code block and
// the note's Markdown are always shown.

#include "core/library/TavrineItem.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavrine {

enum class DetailPartKind {
    textSection,    // `title` over a selectable `text` in `fontSize`, at most `maxHeight` tall
    command,        // a command capsule of `text` that copies it
    expectedOutput, // "Expected Output" over a code block of `text`
    variant,        // a group's variant: `name`, a capsule of `text` that copies it, and a code
                    // block of `expectedOutput` when that is not empty
    bugID,          // the bug ID badge of `text` and "Copy bug ID"
    scriptHeader,   // the language pill of `text` and "Copy script"
    codeBlock,      // the script's code block of `text`
    noteHeader,     // "Markdown Note" and "Copy Markdown"
    markdown,       // the note's Markdown `text`, rendered
};

struct DetailPart {
    DetailPartKind kind = DetailPartKind::textSection;
    QString title;
    QString text;
    QString name;           // variant
    QString variantID;      // variant
    QString expectedOutput; // variant
    double fontSize = 0;    // textSection
    double maxHeight = 0;   // textSection
    // What the part's copy control puts on the clipboard (counted as a use of the entry); none
    // when it has no copy control, or copies `source`.
    std::optional<QString> copyText;
    // The note's Markdown as kept (noteHeader, which copies it, and markdown, which shows it instead of
    // `text`): decoding a note of megabytes takes longer than a frame, so it is decoded where it is
    // used, off the interface's thread for a long one.
    CompactText source;

    friend bool operator==(const DetailPart&, const DetailPart&) = default;
};

struct DetailContent {
    std::vector<DetailPart> body;
    // Between the body's parts: a command's parts stand in the card's own column.
    double bodySpacing = 0;
    // Every type but a note, whose notes are its Markdown body.
    std::optional<DetailPart> notes;

    friend bool operator==(const DetailContent&, const DetailContent&) = default;
};

DetailContent detailContent(const TavrineItem& item);

// The line under the entry's name: its topics joined by " / " (when it has any), its tags each
// after an "@" and joined by spaces (when it has any), and its path.
struct DetailMetadata {
    std::optional<QString> topics;
    std::optional<QString> tags;
    QString path;

    friend bool operator==(const DetailMetadata&, const DetailMetadata&) = default;
};

DetailMetadata detailMetadata(const TavrineItem& item);

// How wide each part of the metadata line is drawn (an absent part is 0 wide and takes no
// spacing). Parts that fit keep their own widths. Otherwise the path, which names the entry's file,
// keeps at least half the room (or its own width when that is less), and the topics and tags
// share what is left: the narrower keeps its own width when it needs no more than half of it.
struct MetadataWidths {
    double topics = 0;
    double tags = 0;
    double path = 0;

    friend bool operator==(const MetadataWidths&, const MetadataWidths&) = default;
};

MetadataWidths metadataWidths(double available, double spacing, const MetadataWidths& natural);

} // namespace tavrine
