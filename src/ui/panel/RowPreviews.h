#pragma once

// The type-specific middle of a result row: a command group's best variants, one further matched
// field with its label, and the part of a bug that matched. Each view is built once and then given
// new content, so a row can show another result without building its children again.

#include "core/search/SearchResult.h"
#include "model/panel/BugPreview.h"
#include "model/panel/CommandGroupVariants.h"
#include "model/panel/SearchHighlight.h"
#include "ui/badges/CapsuleLabel.h"

#include <QWidget>

#include <functional>
#include <vector>

class QSpacerItem;
class QVBoxLayout;

namespace tavrine {

class CommandLineCapsule;
class HighlightedText;
class SelectableText;

// A small upper-case label on a capsule: a matched field's name, a bug preview's label.
class LabelCapsule : public CapsuleLabel {
public:
    explicit LabelCapsule(QWidget* parent = nullptr);
    void setLabel(const QString& text, const CapsuleLabelStyle& style);
};

CapsuleLabelStyle matchedFieldLabelStyle();
CapsuleLabelStyle bugPreviewLabelStyle();

// Script bodies and expected outputs are shown in the monospaced face, every other field in the
// proportional one; both 11 points, medium.
QFont matchedFieldFont(SearchField field);

class MatchedFieldPreview : public QWidget {
public:
    explicit MatchedFieldPreview(QWidget* parent = nullptr);

    void setMatch(const SearchMatch& match, const SearchHighlight& highlight,
                  const AppearanceColor& textColor);

    LabelCapsule* label() const { return label_; }
    SelectableText* text() const { return text_; }

private:
    LabelCapsule* label_;
    SelectableText* text_;
    QSpacerItem* labelOffset_;
};

class BugResultPreview : public QWidget {
public:
    explicit BugResultPreview(QWidget* parent = nullptr);

    void setPreview(const BugPreview& preview, const SearchHighlight& highlight,
                    const AppearanceColor& textColor);

    LabelCapsule* label() const { return label_; }
    SelectableText* text() const { return text_; }

private:
    LabelCapsule* label_;
    SelectableText* text_;
};

class CommandGroupPreview : public QWidget {
public:
    explicit CommandGroupPreview(QWidget* parent = nullptr);

    // Shows the variants given, in their order, each as its name over a compact capsule whose copy
    // button hands the variant's command to `copy`; then "+N more" when variants were left out.
    void setVariants(const CommandGroupVariants& variants, const SearchHighlight& highlight,
                     const std::function<void(const QString&)>& copy);

    int shownCount() const { return shown_; }
    HighlightedText* variantName(int index) const;
    CommandLineCapsule* variantCommand(int index) const;
    HighlightedText* moreLabel() const { return more_; }

private:
    struct Variant {
        QWidget* box;
        HighlightedText* name;
        CommandLineCapsule* command;
    };
    Variant& variant(int index);

    QVBoxLayout* layout_;
    std::vector<Variant> variants_;
    HighlightedText* more_;
    int shown_ = 0;
};

} // namespace tavrine
