/*
 * Shows one installed plugin as a header with a switch and, while expanded, its access, settings,
 * commands and automations. The expanded part is built from the manifest and remembers which
 * manifest that was; refresh() then fills in what changes at run time, and rebuilds the part when
 * the manifest differs. Each action looks the plugin up again by id and goes through PluginsModel,
 * or through the file manager for revealing the folder. No action updates the widgets itself, so
 * its effect shows at the next refresh().
 */
#include "ui/settings/plugins/PluginRow.h"

#include "model/plugins/PluginCardState.h"
#include "model/plugins/PluginPageTexts.h"
#include "model/plugins/PluginsModel.h"
#include "model/ports/FileManager.h"
#include "ui/kit/Button.h"
#include "ui/kit/ChipGrid.h"
#include "ui/kit/Disclosure.h"
#include "ui/kit/FilledBox.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/SymbolBadge.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/ToggleSwitch.h"
#include "ui/settings/plugins/PluginSettingControl.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrine {
namespace {

// The label has no parent yet; the layout it is added to gives it one.
TextLabel* sectionHeading(const QString& text) {
    return new TextLabel({}, text, Fonts::caption(FontWeight::bold),
                         AppearanceColor::system(SystemColor::secondary));
}

} // namespace

// The model, its plugin manager and the file manager are held by reference and must outlive the
// row. The plugin passed in supplies the id for every later lookup and is never replaced.
PluginRow::PluginRow(PluginsModel& plugins, FileManager& fileManager, InstalledPlugin plugin,
                     std::function<void()> remove, QWidget* parent)
    : QWidget(parent)
    , plugins_(plugins)
    , manager_(plugins.pluginManager())
    , fileManager_(fileManager)
    , plugin_(std::move(plugin))
    , remove_(std::move(remove))
    , layout_(new QVBoxLayout(this))
    , chevron_(new Disclosure)
    , icon_(new SymbolBadge(32, 15, true))
    , name_(new TextLabel({}, {}, Fonts::system(11, FontWeight::semibold),
                          AppearanceColor::system(SystemColor::primary)))
    , version_(new TextLabel({}, {}, Fonts::system(10, FontWeight::regular, FontDesign::monospaced),
                             AppearanceColor::system(SystemColor::secondary)))
    , status_(new TextLabel({}, {}, Fonts::caption(), AppearanceColor::system(SystemColor::secondary)))
    , switch_(new ToggleSwitch(u"Enable plugin"_qs)) {
    setObjectName(u"pluginRow:"_qs + plugin_.manifest.id);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(11);
    header->addWidget(chevron_);
    header->addWidget(icon_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    nameLine->addWidget(name_);
    nameLine->addWidget(version_);
    nameLine->addStretch();
    titles->addLayout(nameLine);
    titles->addWidget(status_);
    header->addLayout(titles, 1);
    switch_->setObjectName(u"pluginEnableSwitch:"_qs + plugin_.manifest.id);
    switch_->setLabelHidden(true);
    header->addWidget(switch_);
    layout_->addLayout(header);

    connect(chevron_, &Disclosure::toggled, this, &PluginRow::setExpanded);
    // Both directions go straight to the model. Consent is not asked for here, because refresh()
    // disables the switch until the plugin's access is approved.
    connect(switch_, &ToggleSwitch::toggleRequested, this,
            [this](bool wanted) { plugins_.setPluginEnabled(currentPlugin().manifest.id, wanted); });
    refresh();
}

// Finds the plugin by id in the manager's list. If it is no longer there, the copy from
// construction is returned, so the row can still be drawn and clicked.
InstalledPlugin PluginRow::currentPlugin() const {
    const QList<InstalledPlugin>& plugins = manager_.plugins();
    const auto found = std::find_if(plugins.cbegin(), plugins.cend(), [&](const InstalledPlugin& each) {
        return each.manifest.id == plugin_.manifest.id;
    });
    return found == plugins.cend() ? plugin_ : *found;
}

QString PluginRow::statusText() const {
    return status_->text();
}

// Updates the header in both forms, then the expanded part if there is one. It changes widgets
// only and never the plugin itself.
void PluginRow::refresh() {
    const InstalledPlugin plugin = currentPlugin();
    // The card is worked out from the plugin, the running commands and a lookup that asks the
    // manager for the state of each automation it is queried about.
    const PluginCardState card = PluginCardState::of(
        plugin, manager_.runningCommands(), [this](const QString& pluginID, const QString& triggerID) {
            return manager_.automationState(pluginID, triggerID);
        });
    icon_->setSymbol(u"puzzlepiece.extension.fill"_qs);
    icon_->setTint(appearanceColor(card.statusTint), 0.14);
    name_->setText(plugin.manifest.name);
    version_->setText(u"v"_qs + plugin.manifest.version);
    status_->setText(card.statusText);
    switch_->setOn(plugin.isEnabled);
    // A plugin not yet approved cannot be switched on here; the way in is the button beside
    // "Declared access", and the tooltip says so.
    switch_->setEnabled(card.approved);
    switch_->setToolTip(card.approved ? u"Enable plugin"_qs : u"Review access before enabling"_qs);

    if (!expanded_)
        return;
    // Settings, commands and access are laid out for one manifest, so another manifest needs new
    // widgets. Closing and opening builds them and calls refresh() again from setExpanded(); that
    // inner call finds the manifests equal and fills in the values, which is why this one returns
    // at once.
    if (plugin.manifest != builtManifest_) {
        setExpanded(false);
        setExpanded(true);
        return;
    }
    // The "Reviewed" label and the "Trust & Enable" button exclude each other: approval decides
    // which of them is shown.
    if (reviewed_)
        reviewed_->setVisible(card.approved);
    if (trust_)
        trust_->setVisible(!card.approved);
    for (const QPointer<PluginSettingControl>& control : settings_)
        if (control)
            control->refresh();
    // The entries are keyed by command id. Each command shows either Run or Stop, so whether Run
    // is enabled matters only while the command is idle.
    for (auto it = commands_.cbegin(); it != commands_.cend(); ++it) {
        const bool running = PluginCardState::isCommandRunning(plugin, it.key(), manager_.runningCommands());
        if (it->run) {
            it->run->setVisible(!running);
            it->run->setEnabled(PluginCardState::runButtonEnabled(plugin, false));
        }
        if (it->stop)
            it->stop->setVisible(running);
    }
    // This label is built only when the plugin has automations.
    if (enabledAutomations_)
        enabledAutomations_->setText(card.enabledAutomationText());
}

// Does nothing when the row already has the wanted form. Otherwise it sets the chevron silently
// and either drops the expanded part or builds it from the current plugin.
void PluginRow::setExpanded(bool expanded) {
    if (expanded == isExpanded())
        return;
    {
        // The chevron's own signal would expand the row a second time.
        const QSignalBlocker quiet(chevron_);
        chevron_->setChecked(expanded);
    }
    if (!expanded) {
        expanded_->hide();
        // deleteLater() rather than delete, since the call may come from a signal of a button
        // inside this very part, which must survive until its handler returns.
        expanded_->deleteLater();
        expanded_ = nullptr;
        // These lists point at widgets of the part being dropped. buildExpanded() adds to them, so
        // without clearing they would keep entries of the old part.
        settings_.clear();
        commands_.clear();
        return;
    }
    // Building comes first: it records the manifest that refresh() compares, and creates the
    // widgets that refresh() fills.
    buildExpanded(currentPlugin());
    refresh();
}

// Lays out what follows from the manifest alone; values that change while the row is open are left
// to refresh(). The argument is needed only during the call, so lambdas made here must copy what
// they use from it.
void PluginRow::buildExpanded(const InstalledPlugin& plugin) {
    builtManifest_ = plugin.manifest;
    expanded_ = new QWidget;
    expanded_->setObjectName(u"pluginDetails"_qs);
    auto* column = new QVBoxLayout(expanded_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const PluginManifest& manifest = plugin.manifest;
    if (!manifest.description.isEmpty()) {
        auto* description = new PlainLabel(Fonts::caption(), AppearanceColor::system(SystemColor::secondary));
        description->setText(manifest.description);
        description->setObjectName(u"pluginDescription"_qs);
        column->addWidget(description);
    }
    column->addWidget(capabilityReview(plugin));

    if (!manifest.settings.isEmpty()) {
        auto* settings = new QWidget;
        auto* list = new QVBoxLayout(settings);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(10);
        list->addWidget(sectionHeading(u"Configuration"_qs));
        for (const PluginSettingDefinition& definition : manifest.settings) {
            const QString key = definition.key;
            // The control gets a function to read its value and one to write it. `definition` and
            // `key` are captured by copy, because the manifest they come from is gone by the time
            // the functions run. Reading looks up the current plugin each time, so
            // control->refresh() sees new values.
            auto* control = new PluginSettingControl(
                definition, [this, definition] { return currentPlugin().settingValue(definition); },
                [this, key](const QString& value) {
                    plugins_.updatePluginSetting(currentPlugin().manifest.id, key, value);
                });
            control->setObjectName(u"settingControl:"_qs + manifest.id + u':' + key);
            settings_.append(control);
            list->addWidget(control);
        }
        column->addWidget(settings);
    }

    // Unlike the settings, this section is added even when the manifest has no commands; then it
    // holds the heading alone.
    auto* commands = new QWidget;
    auto* commandList = new QVBoxLayout(commands);
    commandList->setContentsMargins(0, 0, 0, 0);
    commandList->setSpacing(8);
    commandList->addWidget(sectionHeading(u"Commands"_qs));
    for (const PluginCommand& command : manifest.commands)
        commandList->addWidget(commandRow(command));
    column->addWidget(commands);

    // No running commands and no state lookup are passed, as only the number of automations is
    // read from this card. How many are enabled comes from the card in refresh().
    const PluginCardState card = PluginCardState::of(plugin, {}, {});
    if (card.automationCount > 0) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* icon = new SymbolBadge(14, 11, false);
        icon->setSymbol(u"clock.arrow.2.circlepath"_qs);
        line->addWidget(icon);
        auto* count = new TextLabel({}, card.automationCountText(), Fonts::caption(FontWeight::semibold),
                                    AppearanceColor::system(SystemColor::primary));
        count->setObjectName(u"automationCount"_qs);
        line->addWidget(count);
        enabledAutomations_ =
            new TextLabel({}, {}, Fonts::caption2(), AppearanceColor::system(SystemColor::secondary));
        line->addWidget(enabledAutomations_, 1);
        column->addLayout(line);
    }

    auto* footer = new QHBoxLayout;
    auto* reveal = new Button(Button::Style::borderless, u"Reveal Installed Copy"_qs);
    reveal->setObjectName(u"revealButton:"_qs + manifest.id);
    connect(reveal, &QAbstractButton::clicked, this, &PluginRow::reveal);
    footer->addWidget(reveal);
    footer->addStretch();
    auto* remove = new Button(Button::Style::destructive, u"Remove…"_qs);
    remove->setObjectName(u"removeButton:"_qs + manifest.id);
    // remove_ is called without a check, so the row must be given a function that is not empty.
    connect(remove, &QAbstractButton::clicked, this, [this] { remove_(); });
    footer->addWidget(remove);
    column->addLayout(footer);
    layout_->addWidget(expanded_);
}

// Besides returning the section it sets reviewed_ and trust_, whose visibility is settled by the
// refresh() that follows the building. The caller must add the returned widget to a layout, which
// then owns it through its parent.
QWidget* PluginRow::capabilityReview(const InstalledPlugin& plugin) {
    auto* review = new QWidget;
    auto* column = new QVBoxLayout(review);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    auto* line = new QHBoxLayout;
    line->addWidget(sectionHeading(u"Declared access"_qs));
    line->addStretch();
    reviewed_ =
        new TextLabel(u"checkmark.shield.fill"_qs, u"Reviewed"_qs, Fonts::caption(FontWeight::semibold),
                      AppearanceColor::system(SystemColor::green));
    reviewed_->setLegible(true);
    reviewed_->setObjectName(u"reviewedLabel"_qs);
    line->addWidget(reviewed_);
    trust_ = new Button(Button::Style::tinted, u"Trust & Enable"_qs, u"checkmark.shield"_qs);
    trust_->setObjectName(u"trustAndEnableButton:"_qs + plugin.manifest.id);
    connect(trust_, &QAbstractButton::clicked, this,
            [this] { plugins_.trustAndEnablePlugin(currentPlugin().manifest.id); });
    line->addWidget(trust_);
    column->addLayout(line);

    const QList<PluginCapability>& capabilities = plugin.manifest.capabilities;
    // A plugin that declares nothing still gets the heading and the trust button above, because it
    // needs approval like the others. Only the grid is replaced by a sentence.
    if (capabilities.isEmpty()) {
        auto* none = new PlainLabel(Fonts::caption(), AppearanceColor::system(SystemColor::secondary));
        none->setText(
            u"No host capabilities declared. The plugin still runs local code as your user account."_qs);
        none->setObjectName(u"noCapabilities"_qs);
        column->addWidget(none);
        return review;
    }
    auto* grid = new ChipGrid(145, 8);
    grid->setObjectName(u"capabilityGrid"_qs);
    for (PluginCapability capability : capabilities) {
        auto* card = new FilledBox(AppearanceColor::system(SystemColor::primary, 0.045), 8, 8);
        card->setObjectName(u"capability:"_qs + rawValue(capability));
        card->setMinimumHeight(54);
        card->contentLayout()->setSpacing(2);
        card->contentLayout()->addWidget(new TextLabel(
            pluginpage::capabilitySymbol(capability), title(capability), Fonts::caption(FontWeight::semibold),
            AppearanceColor::system(SystemColor::primary)));
        auto* summaryLabel = new TextLabel({}, summary(capability), Fonts::caption2(),
                                           AppearanceColor::system(SystemColor::secondary));
        summaryLabel->setWrapping(true, 2);
        card->contentLayout()->addWidget(summaryLabel);
        card->contentLayout()->addStretch();
        grid->addChip(card);
    }
    column->addWidget(grid);
    return review;
}

// Builds the row and registers its two buttons under the command's id, so that refresh() can find
// them.
QWidget* PluginRow::commandRow(const PluginCommand& command) {
    auto* row = new FilledBox(AppearanceColor::system(SystemColor::primary, 0.045), 9, 9, true);
    row->setObjectName(u"commandRow:"_qs + command.id);
    row->contentLayout()->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new TextLabel({}, command.title, Fonts::system(11, FontWeight::semibold),
                                AppearanceColor::system(SystemColor::primary));
    auto* subtitle = new TextLabel({}, PluginCardState::commandSubtitle(command), Fonts::caption2(),
                                   AppearanceColor::system(SystemColor::secondary));
    subtitle->setObjectName(u"commandSubtitle"_qs);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->contentLayout()->addLayout(texts, 1);
    // Plugin "a" with command "b" gives "a:b", and the Run button is named "commandRunButton:a:b".
    const QString id = plugin_.manifest.id + u':' + command.id;
    CommandButtons buttons;
    buttons.run = new Button(Button::Style::tinted, u"Run"_qs, u"play.fill"_qs);
    buttons.run->setObjectName(u"commandRunButton:"_qs + id);
    buttons.stop = new Button(Button::Style::tinted, u"Stop"_qs, u"stop.fill"_qs);
    buttons.stop->setObjectName(u"commandStopButton:"_qs + id);
    buttons.stop->setTint(AppearanceColor::system(SystemColor::red));
    for (Button* button : {buttons.run.data(), buttons.stop.data()}) {
        // The id is copied into the lambda, since `command` refers to a manifest that does not
        // outlive the building.
        connect(button, &QAbstractButton::clicked, this,
                [this, commandID = command.id] { runOrStop(commandID); });
        row->contentLayout()->addWidget(button);
    }
    // Ids must be unique within a plugin: a second entry under the same id replaces the first,
    // whose buttons refresh() would then no longer reach.
    commands_.insert(command.id, buttons);
    return row;
}

// Run and Stop share this slot. It asks the manager's running commands at the moment of the click
// and cancels or starts accordingly.
void PluginRow::runOrStop(const QString& commandID) {
    const InstalledPlugin plugin = currentPlugin();
    if (PluginCardState::isCommandRunning(plugin, commandID, manager_.runningCommands()))
        plugins_.cancelPluginRun(plugin.manifest.id, commandID);
    else
        plugins_.runPlugin(plugin.manifest.id, commandID);
}

// When the model knows no folder for the installed copy, the click does nothing.
void PluginRow::reveal() {
    if (const std::optional<QString> folder = plugins_.installedCopyFolder(currentPlugin()))
        fileManager_.showItem(*folder);
}

} // namespace tavrine
