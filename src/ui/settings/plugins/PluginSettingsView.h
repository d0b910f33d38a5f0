#pragma once

// The Plugins page of the settings window: the engine switch (off at once, on only after a
// confirmation), the engine's status with the manager's last error or notice, and either the
// overview, automations, installed plugins and recent runs (engine on) or the paused notice and the
// saved plugins (engine off). It keeps three pieces of view state: the plugin awaiting removal, the
// automation awaiting consent and whether the engine awaits confirmation; each shows its dialog or
// sheet while set, and any dismissal clears it. Everything else is read from the model and its
// plugin manager, and every action is one call to either. A switch only asks for the change and shows
// what the manager publishes, so an automation goes on only through its consent sheet.

#include "core/plugins/InstalledPlugin.h"
#include "model/plugins/PluginAutomationDescriptor.h"
#include "ui/kit/Sheet.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace tavrine {

class PluginsModel;
class FileManager;
class Button;
class TextLabel;
class KeyedList;
class PluginManager;
class MetricPill;
class SettingsPanel;
class PlainLabel;
class SymbolBadge;
class ToggleSwitch;
class FilledBox;

class PluginSettingsView : public QWidget {
    Q_OBJECT

public:
    // "Reveal Installed Copy" shows a plugin's folder through `fileManager` (the application hands in
    // the desktop's).
    PluginSettingsView(PluginsModel& plugins, std::shared_ptr<FileManager> fileManager,
                       QWidget* parent = nullptr);
    ~PluginSettingsView() override;

    // Shows the model's and the manager's state now (it follows their change signals by itself).
    void refresh();

    // The automations as the page lists them: built from the manager's states, switched-on first.
    QList<PluginAutomationDescriptor> automations() const;

    // View state, and what sets it.
    const std::optional<InstalledPlugin>& pluginPendingRemoval() const { return pluginPendingRemoval_; }
    const std::optional<PluginAutomationDescriptor>& automationPendingEnable() const {
        return automationPendingEnable_;
    }
    bool engineEnablePending() const { return engineEnablePending_; }
    void requestRemoval(const InstalledPlugin& plugin);
    void requestAutomationEnable(const PluginAutomationDescriptor& automation);
    void requestEngineEnable();

    // The dialogs and the sheet while they are shown.
    QMessageBox* removeDialog() const { return removeDialog_; }
    QMessageBox* enableDialog() const { return enableDialog_; }
    Sheet* consentSheet() const { return consentSheet_; }

    // The titles of the panels shown now, in order.
    QStringList shownPanelTitles() const;
    ToggleSwitch* engineSwitch() const { return engineSwitch_; }

private:
    QWidget* enginePanel();
    QWidget* overview();
    QWidget* pausedPanel();
    void addPanel(SettingsPanel* panel);
    QWidget* emptyState(const QString& symbol, qreal symbolSize, const QString& headline,
                        const QString& message, int spacing, int minimumHeight, int textWidth);
    QWidget* savedPluginRow(const InstalledPlugin& plugin);

    void refreshEngine();
    void refreshLists();
    void showRemoveDialog();
    void showEnableDialog();
    void showConsentSheet();

    PluginsModel& plugins_;
    PluginManager& manager_;
    std::shared_ptr<FileManager> fileManager_;
    std::optional<InstalledPlugin> pluginPendingRemoval_;
    std::optional<PluginAutomationDescriptor> automationPendingEnable_;
    bool engineEnablePending_ = false;

    QList<SettingsPanel*> panels_;
    SettingsPanel* enginePanel_ = nullptr;
    SettingsPanel* overviewPanel_ = nullptr;
    SettingsPanel* automationsPanel_ = nullptr;
    SettingsPanel* installedPanel_ = nullptr;
    SettingsPanel* runsPanel_ = nullptr;
    SettingsPanel* pausedPanel_ = nullptr;
    SettingsPanel* savedPanel_ = nullptr;

    SymbolBadge* engineIcon_ = nullptr;
    TextLabel* engineHeadline_ = nullptr;
    TextLabel* engineDescription_ = nullptr;
    ToggleSwitch* engineSwitch_ = nullptr;
    FilledBox* engineNotice_ = nullptr;
    SymbolBadge* engineNoticeIcon_ = nullptr;
    TextLabel* engineNoticeText_ = nullptr;
    QWidget* messageLine_ = nullptr;
    SymbolBadge* messageIcon_ = nullptr;
    PlainLabel* messageText_ = nullptr;

    MetricPill* installedMetric_ = nullptr;
    MetricPill* automationsMetric_ = nullptr;
    MetricPill* runningMetric_ = nullptr;
    QWidget* automationsEmpty_ = nullptr;
    KeyedList* automationList_ = nullptr;
    QWidget* installedEmpty_ = nullptr;
    KeyedList* installedList_ = nullptr;
    QWidget* runsEmpty_ = nullptr;
    KeyedList* runList_ = nullptr;
    TextLabel* pausedHeadline_ = nullptr;
    KeyedList* savedList_ = nullptr;

    QPointer<QMessageBox> removeDialog_;
    QPointer<QMessageBox> enableDialog_;
    QPointer<Sheet> consentSheet_;
};

} // namespace tavrine
