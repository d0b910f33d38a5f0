#pragma once

// The card of one installed plugin. Collapsed: its icon in the status colour, name and version,
// status and enable switch. Expanded: its description, the capability review with "Trust & Enable",
// its settings, its commands with Run or Stop, how many of its automations are on, and the buttons
// "Reveal Installed Copy" and "Remove…". It shows the manager's current record of the plugin (the
// copy it was built with only once the manager no longer lists it), and every action is one call
// to the model or the manager, or the page's `remove`.

#include "core/plugins/InstalledPlugin.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tavrine {

class PluginsModel;
class Button;
class FileManager;
class TextLabel;
class Disclosure;
class PluginManager;
class PluginSettingControl;
class SymbolBadge;
class ToggleSwitch;

class PluginRow : public QWidget {
    Q_OBJECT

public:
    // "Reveal Installed Copy" shows the installed folder through `fileManager`.
    PluginRow(PluginsModel& plugins, FileManager& fileManager, InstalledPlugin plugin,
              std::function<void()> remove, QWidget* parent = nullptr);

    // Shows the manager's state now.
    void refresh();

    bool isExpanded() const { return expanded_ != nullptr; }
    void setExpanded(bool expanded);

    // The manager's record of the plugin, or the copy the card was built with.
    InstalledPlugin currentPlugin() const;
    QString statusText() const;
    ToggleSwitch* enableSwitch() const { return switch_; }
    // What the expanded card shows (null while collapsed).
    QWidget* expandedContent() const { return expanded_; }

private:
    struct CommandButtons {
        QPointer<Button> run;
        QPointer<Button> stop;
    };

    void buildExpanded(const InstalledPlugin& plugin);
    QWidget* capabilityReview(const InstalledPlugin& plugin);
    QWidget* commandRow(const PluginCommand& command);
    void runOrStop(const QString& commandID);
    void reveal();

    PluginsModel& plugins_;
    PluginManager& manager_;
    FileManager& fileManager_;
    InstalledPlugin plugin_;
    std::function<void()> remove_;
    QVBoxLayout* layout_;
    Disclosure* chevron_;
    SymbolBadge* icon_;
    TextLabel* name_;
    TextLabel* version_;
    TextLabel* status_;
    ToggleSwitch* switch_;
    QWidget* expanded_ = nullptr;
    // What the expanded part was built for: a changed manifest builds it again.
    PluginManifest builtManifest_;
    QPointer<TextLabel> reviewed_;
    QPointer<Button> trust_;
    QList<QPointer<PluginSettingControl>> settings_;
    QHash<QString, CommandButtons> commands_;
    QPointer<TextLabel> enabledAutomations_;
};

} // namespace tavrine
