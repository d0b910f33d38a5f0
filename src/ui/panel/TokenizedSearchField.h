#pragma once

// The search field of the header: the query's filters as pills (or, while a filter is being typed,
// the draft pill alone) before the main text field, in the theme's 21-point face and colours. Under
// every theme but nativeGlass it sits on the theme's search input background. It reports the user's
// edits, commits and focus changes; what they mean is the search field editor's.

#include "core/appearance/AppearancePresets.h"
#include "model/panel/SearchFieldEditor.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;

namespace tavrine {

class FilterDraftPill;
class SearchFilterPill;

struct SearchFieldCallbacks {
    std::function<void(const QString&)> mainEdited;
    std::function<void(const QString&)> draftEdited;
    std::function<void(const QString&)> removeFilter;
    std::function<void(SearchInputFocus)> focused;
};

class TokenizedSearchField : public QWidget {
public:
    explicit TokenizedSearchField(QWidget* parent = nullptr);

    void setCallbacks(SearchFieldCallbacks callbacks);
    // Shows the editor's state: the pills, the draft, the main text (set only when it differs, the
    // cursor kept) and the placeholder; moves the keyboard focus to the field the state names.
    void showState(const SearchFieldState& state, const QStringList& pills, const QString& placeholder);
    void setFontPreset(AppFontPreset preset);
    // Gives the keyboard focus to the field the state names, when the window may take it.
    void applyFocus(std::optional<SearchInputFocus> focus);

    QLineEdit* mainField() const { return main_; }
    FilterDraftPill* draftPill() const { return draft_; }
    std::vector<SearchFilterPill*> pills() const { return pills_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTheme();

    QHBoxLayout* layout_;
    QLineEdit* main_;
    FilterDraftPill* draft_;
    std::vector<SearchFilterPill*> pills_;
    QStringList pillValues_;
    SearchFieldCallbacks callbacks_;
};

} // namespace tavrine
