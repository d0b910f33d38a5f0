#pragma once

// The Plugins page of the settings window: the engine switch (off at once, on only after a
// confirmation), the engine's status with the manager's last error or notice, and either the
// overview, automations, installed plugins and recent runs (engine on) or the paused notice and the
// saved plugins (engine off). It keeps three pieces of view state: the plugin awaiting removal, the
// automation awaiting consent and whether the engine awaits confirmation; each shows its dialog or
// sheet while set, and any dismissal clears it. Everything else is read from the model and its
// plugin manager, and every action is one call to either.

#include "core/plugins/InstalledPlugin.h"
#include "ui/settings/plugins/PluginAutomationDescriptor.h"
#include "ui/settings/plugins/PluginSheet.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace tavrine {

class PluginsModel;
class FileManager;
class CreatorButton;
class CreatorLabel;
class PluginKeyedList;
class PluginManager;
class PluginMetric;
class SettingsPanel;
class PluginPlainLabel;
class PluginSymbolBadge;
class ToggleSwitch;
class PluginFilledBox;

class PluginSettingsView : public QWidget {
    Q_OBJECT

public:
    // "Reveal Installed Copy" shows a plugin's folder through `fileManager`; none is the desktop's.
    explicit PluginSettingsView(PluginsModel& plugins, std::shared_ptr<FileManager> fileManager = nullptr,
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
    PluginSheet* consentSheet() const { return consentSheet_; }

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

    PluginSymbolBadge* engineIcon_ = nullptr;
    CreatorLabel* engineHeadline_ = nullptr;
    CreatorLabel* engineDescription_ = nullptr;
    ToggleSwitch* engineSwitch_ = nullptr;
    PluginFilledBox* engineNotice_ = nullptr;
    PluginSymbolBadge* engineNoticeIcon_ = nullptr;
    CreatorLabel* engineNoticeText_ = nullptr;
    QWidget* messageLine_ = nullptr;
    PluginSymbolBadge* messageIcon_ = nullptr;
    PluginPlainLabel* messageText_ = nullptr;

    PluginMetric* installedMetric_ = nullptr;
    PluginMetric* automationsMetric_ = nullptr;
    PluginMetric* runningMetric_ = nullptr;
    QWidget* automationsEmpty_ = nullptr;
    PluginKeyedList* automationList_ = nullptr;
    QWidget* installedEmpty_ = nullptr;
    PluginKeyedList* installedList_ = nullptr;
    QWidget* runsEmpty_ = nullptr;
    PluginKeyedList* runList_ = nullptr;
    CreatorLabel* pausedHeadline_ = nullptr;
    PluginKeyedList* savedList_ = nullptr;

    QPointer<QMessageBox> removeDialog_;
    QPointer<QMessageBox> enableDialog_;
    QPointer<PluginSheet> consentSheet_;
};

} // namespace tavrine
