#pragma once

// One search result in the panel's list: the entry's badges, its name with the matched characters
// marked (after a bug's ID, before a group's variant count or a script's language), the preview its
// type calls for, a line with its folder or path and its tags, and a More button. A click anywhere
// that no inner control takes opens the entry's detail, as the More button does. Selected rows are
// tinted and outlined in the theme's accent; the pointer tints a row faintly.
//
// A row is built once and shown again with other results: the list keeps its rows and hands them
// the results of each answer, so typing costs no widget construction once the rows exist.

#include "core/appearance/AppearancePresets.h"
#include "core/appearance/TypeBadgeDefaults.h"
#include "core/search/SearchResult.h"
#include "model/panel/ResultRowContent.h"
#include "model/panel/SearchHighlight.h"

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVariantAnimation;
class QVBoxLayout;

namespace tavrine {

class BadgeStack;
class BugIDBadge;
class BugResultPreview;
class CommandGroupPreview;
class CommandLineCapsule;
class HighlightedText;
class InlineBadge;
class MatchedFieldPreview;
class ScriptLanguagePill;
class SelectableText;
class SymbolButton;
class TextLabel;

struct ResultRowActions {
    std::function<void()> open;               // opens this row's detail
    std::function<void(const QString&)> copy; // copies a text on behalf of this row's entry
};

class SearchResultRow : public QWidget {
    Q_OBJECT

public:
    explicit SearchResultRow(QWidget* parent = nullptr);
    ~SearchResultRow() override;

    void setResult(const SearchResult& result, const TypeBadgeDefaults& badgeDefaults,
                   AppFontPreset fontPreset);
    void setSelected(bool selected);
    void setActions(ResultRowActions actions);

    const SearchResult& result() const { return result_; }
    bool isSelected() const { return selected_; }
    bool isHovering() const { return hovering_; }

    // The parts, for tests.
    BadgeStack* badgeStack() const { return badges_; }
    HighlightedText* title() const { return title_; }
    BugIDBadge* bugIDBadge() const { return bugID_; }
    InlineBadge* variantsBadge() const { return variantsBadge_; }
    ScriptLanguagePill* languagePill() const { return languagePill_; }
    CommandLineCapsule* commandCapsule() const { return capsule_; }
    CommandGroupPreview* groupPreview() const { return group_; }
    SelectableText* descriptionText() const { return description_; }
    BugResultPreview* bugPreview() const { return bug_; }
    MatchedFieldPreview* matchedField() const { return matched_; }
    TextLabel* locationLabel() const { return location_; }
    HighlightedText* tagLine() const { return tags_; }
    SymbolButton* moreButton() const { return more_; }
    // What the preview shows, as decided from the result.
    const RowPreview& preview() const { return preview_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setHovering(bool hovering);
    void showTitle();
    // Limits a bug's ID badge to what the title line can spare beside the name.
    void fitBugID();
    void showPreview();
    void showMetadata();
    void open();
    void copy(const QString& text);

    SearchResult result_;
    SearchHighlight highlight_;
    RowPreview preview_;
    std::optional<qint64> badgeRevision_;
    AppFontPreset fontPreset_ = AppFontPreset::systemRounded;
    bool selected_ = false;
    bool hovering_ = false;
    qreal hoverAmount_ = 0;
    bool pressed_ = false;
    ResultRowActions actions_;

    BadgeStack* badges_;
    HighlightedText* title_;
    BugIDBadge* bugID_;
    QHBoxLayout* titleLine_;
    InlineBadge* variantsBadge_;
    ScriptLanguagePill* languagePill_;
    QVBoxLayout* previewLayout_;
    // Built when a result first needs them.
    CommandLineCapsule* capsule_ = nullptr;
    CommandGroupPreview* group_ = nullptr;
    SelectableText* description_ = nullptr;
    BugResultPreview* bug_ = nullptr;
    MatchedFieldPreview* matched_ = nullptr;
    QWidget* previewBox_;
    TextLabel* location_;
    HighlightedText* tags_;
    SymbolButton* more_;
    QVariantAnimation* hoverAnimation_;
};

} // namespace tavrine
