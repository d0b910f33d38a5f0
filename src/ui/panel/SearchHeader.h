#pragma once

// The strip at the top of the panel card, 64 points high: the search glyph, the tokenized search
// field, an orange pill with the number of files the last import could not read, and the Rescan
// (only once a library folder is chosen; disabled while a rescan runs), Settings and Create entry
// buttons. A thin progress bar lies along its bottom edge while a search is pending or running.

#include <QWidget>

namespace tavrine {

class SearchGlyph;
class SearchProgressBar;
class StatusPill;
class SymbolButton;
class TokenizedSearchField;

inline constexpr int searchHeaderHeight = 64;

class SearchHeader : public QWidget {
public:
    explicit SearchHeader(QWidget* parent = nullptr);

    void setIssueCount(qsizetype count);
    void setRescan(bool available, bool running);
    void setSearching(bool searching);

    TokenizedSearchField* field() const { return field_; }
    StatusPill* issuesPill() const { return issues_; }
    SymbolButton* rescanButton() const { return rescan_; }
    SymbolButton* settingsButton() const { return settings_; }
    SymbolButton* createButton() const { return create_; }
    SearchProgressBar* progress() const { return progress_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    SearchGlyph* glyph_;
    TokenizedSearchField* field_;
    StatusPill* issues_;
    SymbolButton* rescan_;
    SymbolButton* settings_;
    SymbolButton* create_;
    SearchProgressBar* progress_;
};

} // namespace tavrine
