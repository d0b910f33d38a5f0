#pragma once

// One automation of the automations list. Collapsed: a chevron, the trigger's icon, the title and
// where it comes from, the status and the switch. Expanded: what the trigger does, the schedule
// picker with "Custom…" (scheduled triggers), the feedback-loop warning, the last message, the time
// of the last run and "Run Now" or "Stop". The switch only asks for consent (`requestEnable`) when
// turned on; turning it off switches the automation off at once. It shows the manager's current
// plugin and state, falling back on the descriptor it was built with.

#include "model/plugins/AutomationRowState.h"
#include "model/plugins/PluginAutomationDescriptor.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QVBoxLayout;

namespace tavrine {

class PluginsModel;
class Button;
class TextLabel;
class CustomAutomationScheduleView;
class Disclosure;
class PluginManager;
class PlainLabel;
class Sheet;
class SymbolBadge;
class ToggleSwitch;

class PluginAutomationRow : public QWidget {
    Q_OBJECT

public:
    PluginAutomationRow(PluginsModel& plugins, PluginAutomationDescriptor automation,
                        std::function<void()> requestEnable, QWidget* parent = nullptr);
    ~PluginAutomationRow() override;

    void refresh();

    bool isExpanded() const { return details_ != nullptr; }
    void setExpanded(bool expanded);

    InstalledPlugin currentPlugin() const;
    PluginAutomationState currentState() const;
    AutomationRowState rowState() const;

    ToggleSwitch* automationSwitch() const { return switch_; }
    QString statusText() const;
    QWidget* details() const { return details_; }
    // The custom schedule editor while it is shown.
    Sheet* customScheduleSheet() const { return customSheet_; }
    void presentCustomSchedule();

    static constexpr int detailsIndent = 58;

private:
    void buildDetails();
    void chooseSchedule(int index);
    void runOrStop();

    PluginsModel& plugins_;
    PluginManager& manager_;
    PluginAutomationDescriptor automation_;
    std::function<void()> requestEnable_;
    QVBoxLayout* layout_;
    Disclosure* chevron_;
    SymbolBadge* icon_;
    TextLabel* title_;
    TextLabel* origin_;
    TextLabel* status_;
    ToggleSwitch* switch_;
    QWidget* details_ = nullptr;
    QPointer<TextLabel> description_;
    QPointer<QComboBox> picker_;
    QPointer<PlainLabel> lastMessage_;
    QPointer<TextLabel> lastRun_;
    QPointer<Button> runNow_;
    QPointer<Button> stop_;
    QPointer<Sheet> customSheet_;
};

} // namespace tavrine
