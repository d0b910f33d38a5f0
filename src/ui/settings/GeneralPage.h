#pragma once

// The General page: the Library panel (the library button, the items and issues counts, Rescan), the
// Shortcut panel (the recorder for the search shortcut, its description, launch at login) and the
// Index panel (the status line, the last search's time, Clear Index and Clear and Rescan, the import
// issues). It reads everything from the model and hands every action to it; "Clear Index" asks the
// window for its confirmation first.

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace tavrine {

class AppModel;
class Button;
class CapsuleLabel;
class LibraryButton;
class MetricPill;
class SettingsPanel;
class ShortcutRecorder;
class ToggleSwitch;
class TextLabel;

class GeneralPage : public QWidget {
public:
    GeneralPage(AppModel& model, std::function<void()> confirmClearIndex, QWidget* parent = nullptr);

    SettingsPanel* indexPanel() const { return indexPanel_; }

private:
    QWidget* librarySection();
    QWidget* shortcutSection();
    QWidget* indexSection();
    void refresh();
    void refreshIssues();

    AppModel& model_;
    std::function<void()> confirmClearIndex_;
    SettingsPanel* indexPanel_ = nullptr;
    LibraryButton* library_ = nullptr;
    MetricPill* items_ = nullptr;
    MetricPill* issues_ = nullptr;
    Button* rescan_ = nullptr;
    ShortcutRecorder* recorder_ = nullptr;
    TextLabel* recorderHint_ = nullptr;
    CapsuleLabel* description_ = nullptr;
    ToggleSwitch* launchAtLogin_ = nullptr;
    TextLabel* status_ = nullptr;
    MetricPill* lastSearch_ = nullptr;
    Button* clearIndex_ = nullptr;
    Button* clearAndRescan_ = nullptr;
    QScrollArea* issueList_ = nullptr;
    QVBoxLayout* issueRows_ = nullptr;
};

} // namespace tavrine
