/*
 * Lays out the plugin settings page and keeps it in step with the plugin manager. The constructor
 * builds all the panels once; after that each change signal runs refresh(), which reads the whole
 * state again, sets texts and colours, shows the panels that fit the engine being on or off, and
 * syncs the keyed lists. Actions that need consent store what they concern in a pending member and
 * then open a window-modal dialog or sheet, whose outcome calls the model. The model's changes
 * come back to the page through the same signals.
 */
#include "ui/settings/plugins/PluginSettingsView.h"

#include "model/CountedNoun.h"
#include "model/StatusTexts.h"
#include "model/plugins/PluginPageTexts.h"
#include "model/plugins/PluginsModel.h"
#include "ui/kit/Button.h"
#include "ui/kit/DialogDefaults.h"
#include "ui/kit/FilledBox.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/KeyedList.h"
#include "ui/kit/MetricPill.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/Sheet.h"
#include "ui/kit/SymbolBadge.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/SettingsPanel.h"
#include "ui/settings/ToggleSwitch.h"
#include "ui/settings/plugins/AutomationConsentView.h"
#include "ui/settings/plugins/PluginAutomationRow.h"
#include "ui/settings/plugins/PluginRow.h"
#include "ui/settings/plugins/PluginRunRow.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrine {
namespace {

// Runs shown in the recent runs list; older ones stay in the history file only.
constexpr qsizetype shownRuns = 20;

// Returns the label it was given, so that wrapping can be switched on inside the expression that
// creates or adds the label.
TextLabel* wrapped(TextLabel* label) {
    label->setWrapping(true);
    return label;
}

// The layout makes the widgets children of the container, so they are deleted with it. The panels
// use this to stack an empty state and its list; refreshLists() shows the empty state only when
// there are no entries.
QWidget* inColumn(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* container = new QWidget;
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget* widget : widgets)
        column->addWidget(widget);
    return container;
}

} // namespace

PluginSettingsView::PluginSettingsView(PluginsModel& plugins, std::shared_ptr<FileManager> fileManager,
                                       QWidget* parent)
    : QWidget(parent)
    , plugins_(plugins)
    , manager_(plugins.pluginManager())
    , fileManager_(std::move(fileManager)) {
    // refreshLists() dereferences this pointer for every plugin card it builds, so a page without
    // a file manager cannot work.
    Q_ASSERT(fileManager_);
    setObjectName(u"settingsPage:plugins"_qs);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    // enginePanel(), overview() and pausedPanel() also create the member widgets that refresh()
    // writes to. All of them must have run before the first refresh at the end of this
    // constructor.
    enginePanel_ = new SettingsPanel(u"Plugin Engine"_qs, u"power"_qs, enginePanel());
    overviewPanel_ = new SettingsPanel(u"Plugins & Automations"_qs, u"puzzlepiece.extension"_qs, overview());

    automationsEmpty_ = emptyState(
        u"clock.badge.plus"_qs, 24, u"No automations declared"_qs,
        u"A plugin can declare app-launch, library-change, or scheduled triggers. Each one remains off until you approve unattended execution here."_qs,
        8, 110, 430);
    automationList_ = new KeyedList(0, 0.4, 10);
    automationList_->setObjectName(u"automationList"_qs);
    automationsPanel_ = new SettingsPanel(u"Automations"_qs, u"clock.arrow.2.circlepath"_qs,
                                          inColumn({automationsEmpty_, automationList_}, 0));

    installedEmpty_ = emptyState(u"puzzlepiece.extension"_qs, 28, u"No plugins installed"_qs,
                                 u"Choose a folder containing "_qs + PluginManifest::filename +
                                     u". Tavrine validates and copies it into its managed data folder."_qs,
                                 10, 150, 440);
    installedList_ = new KeyedList(0, 0.45, 12);
    installedList_->setObjectName(u"installedList"_qs);
    installedPanel_ = new SettingsPanel(u"Installed Plugins"_qs, u"shippingbox"_qs,
                                        inColumn({installedEmpty_, installedList_}, 0));

    auto* runsText = wrapped(
        new TextLabel({}, u"Plugin output, errors, durations and trigger sources will appear here."_qs,
                      Fonts::caption(), AppearanceColor::system(SystemColor::secondary)));
    runsText->setMinimumHeight(56);
    runsText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    runsEmpty_ = runsText;
    runList_ = new KeyedList(10, 0.35, 0);
    runList_->setObjectName(u"runList"_qs);
    runsPanel_ = new SettingsPanel(u"Recent Runs"_qs, u"clock.arrow.circlepath"_qs,
                                   inColumn({runsEmpty_, runList_}, 0));

    pausedPanel_ = new SettingsPanel(u"Plugins Paused"_qs, u"pause.circle"_qs, pausedPanel());

    auto* savedNote = wrapped(new TextLabel(
        {}, u"Removal stays available while execution is locked. No plugin code can run from this list."_qs,
        Fonts::caption(), AppearanceColor::system(SystemColor::secondary)));
    savedList_ = new KeyedList(0, 0.4, 10);
    savedList_->setObjectName(u"savedList"_qs);
    auto* saved = new QWidget;
    auto* savedColumn = new QVBoxLayout(saved);
    savedColumn->setContentsMargins(0, 0, 0, 0);
    savedColumn->setSpacing(0);
    savedColumn->addWidget(savedNote);
    savedColumn->addSpacing(12);
    savedColumn->addWidget(savedList_);
    savedPanel_ = new SettingsPanel(u"Saved Plugins"_qs, u"shippingbox"_qs, saved);

    // This order is both the order down the page and the order in which shownPanelTitles() reports
    // the panels.
    for (SettingsPanel* panel : {enginePanel_, overviewPanel_, automationsPanel_, installedPanel_, runsPanel_,
                                 pausedPanel_, savedPanel_})
        addPanel(panel);
    // The stretch takes the height that is left over, so that a short page keeps its panels
    // together at the top.
    column->addStretch();

    // The braces deduce a single type for `signal`, so all the listed signals must have the same
    // signature. One with other parameters needs its own connect call. Each of them runs the full
    // refresh, because the parts depend on one another: a change in the plugins also alters the
    // automations, the counts and the saved list.
    for (auto signal : {&PluginManager::engineEnabledChanged, &PluginManager::pluginsChanged,
                        &PluginManager::historyChanged, &PluginManager::automationStatesChanged,
                        &PluginManager::runningCommandsChanged, &PluginManager::lastErrorChanged,
                        &PluginManager::lastNoticeChanged})
        connect(&manager_, signal, this, &PluginSettingsView::refresh);
    connect(&plugins_, &PluginsModel::libraryRootChanged, this, &PluginSettingsView::refresh);
    // No signal has arrived yet, so without this call the texts would stay empty and every panel
    // would show, whatever the engine's state.
    refresh();
}

// Deleting a null pointer does nothing, so dialogs that were never opened or have already finished
// need no test. Their finished handlers set these members to null.
PluginSettingsView::~PluginSettingsView() {
    // The dialogs and the sheet belong to the window, not to the page.
    for (QWidget* shown : std::initializer_list<QWidget*>{removeDialog_, enableDialog_, consentSheet_})
        delete shown;
}

// Keeps the list and the layout in the same order. The layout must already be installed on the
// page, since it is fetched through layout().
void PluginSettingsView::addPanel(SettingsPanel* panel) {
    panels_.append(panel);
    layout()->addWidget(panel);
}

// Builds the engine's status row, the notice box and the message line without their changing
// contents. Symbols, texts, colours and the switch position are all set by refreshEngine(), so a
// new state has to be handled there and not here.
QWidget* PluginSettingsView::enginePanel() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);

    auto* status = new QHBoxLayout;
    status->setSpacing(14);
    engineIcon_ = new SymbolBadge(42, 20, true);
    status->addWidget(engineIcon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    engineHeadline_ = new TextLabel({}, {}, Fonts::system(11, FontWeight::semibold),
                                    AppearanceColor::system(SystemColor::primary));
    engineHeadline_->setObjectName(u"engineHeadline"_qs);
    engineDescription_ =
        wrapped(new TextLabel({}, {}, Fonts::caption(), AppearanceColor::system(SystemColor::secondary)));
    texts->addWidget(engineHeadline_);
    texts->addWidget(engineDescription_);
    status->addLayout(texts, 1);
    status->addSpacing(12);
    engineSwitch_ = new ToggleSwitch(u"Enable Plugin Engine"_qs);
    engineSwitch_->setLabelHidden(true);
    engineSwitch_->setObjectName(u"pluginEngineSwitch"_qs);
    engineSwitch_->setToolTip(u"Enable or suspend all plugin execution"_qs);
    // The two directions differ: switching on first asks in a dialog, while switching off takes
    // effect at once. The switch gets its position from the model in refreshEngine(), so a
    // cancelled dialog leaves the model unchanged.
    connect(engineSwitch_, &ToggleSwitch::toggleRequested, this, [this](bool wanted) {
        if (wanted)
            requestEngineEnable();
        else
            plugins_.setPluginEngineEnabled(false);
    });
    status->addWidget(engineSwitch_);
    column->addLayout(status);

    engineNotice_ = new FilledBox(AppearanceColor::clear(), 10, 10, true);
    engineNotice_->setObjectName(u"engineNotice"_qs);
    engineNotice_->contentLayout()->setSpacing(9);
    engineNoticeIcon_ = new SymbolBadge(14, 11, true);
    engineNotice_->contentLayout()->addWidget(engineNoticeIcon_, 0, Qt::AlignTop);
    engineNoticeText_ =
        wrapped(new TextLabel({}, {}, Fonts::caption(), AppearanceColor::system(SystemColor::secondary)));
    engineNotice_->contentLayout()->addWidget(engineNoticeText_, 1);
    column->addWidget(engineNotice_);

    messageLine_ = new QWidget;
    messageLine_->setObjectName(u"pluginMessageLine"_qs);
    auto* line = new QHBoxLayout(messageLine_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(5);
    messageIcon_ = new SymbolBadge(14, 10, true);
    line->addWidget(messageIcon_, 0, Qt::AlignTop);
    messageText_ =
        new PlainLabel(Fonts::caption(FontWeight::semibold), AppearanceColor::system(SystemColor::red), true);
    messageText_->setObjectName(u"pluginMessageText"_qs);
    line->addWidget(messageText_, 1);
    column->addWidget(messageLine_);
    return panel;
}

// Builds the introduction with the install button, the warning and the row of counts. Only the
// three count chips change later, which is why they alone are kept in members.
QWidget* PluginSettingsView::overview() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* intro = new QHBoxLayout;
    intro->setSpacing(12);
    auto* icon = new SymbolBadge(38, 18, true);
    icon->setSymbol(u"terminal.fill"_qs);
    icon->setTint(AppearanceColor::system(SystemColor::accent), 0.14);
    intro->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new TextLabel({}, u"A local extension layer for Tavrine"_qs,
                                   Fonts::system(11, FontWeight::semibold),
                                   AppearanceColor::system(SystemColor::primary)));
    texts->addWidget(wrapped(new TextLabel(
        {},
        u"Plugins can expose commands, settings and separately approved automations for app launch, successful library changes, and local schedules."_qs,
        Fonts::caption(), AppearanceColor::system(SystemColor::secondary))));
    intro->addLayout(texts, 1);
    auto* install = new Button(Button::Style::prominent, u"Install Plugin…"_qs, u"plus"_qs);
    install->setObjectName(u"installPluginButton"_qs);
    connect(install, &QAbstractButton::clicked, this, [this] { plugins_.choosePluginPackage(); });
    intro->addWidget(install, 0, Qt::AlignTop);
    column->addLayout(intro);

    auto* warning = new FilledBox(AppearanceColor::system(SystemColor::orange, 0.09), 10, 10, true);
    warning->contentLayout()->setSpacing(10);
    auto* shield = new SymbolBadge(14, 11, true);
    shield->setSymbol(u"exclamationmark.shield.fill"_qs);
    shield->setTint(AppearanceColor::system(SystemColor::orange), 0);
    warning->contentLayout()->addWidget(shield, 0, Qt::AlignTop);
    warning->contentLayout()->addWidget(
        wrapped(new TextLabel(
            {},
            u"Only install plugins you trust. In this build, capability labels are declarations for review; local plugin processes run with Tavrine’s user-account access and are not an operating-system sandbox."_qs,
            Fonts::caption(), AppearanceColor::system(SystemColor::secondary))),
        1);
    column->addWidget(warning);

    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(8);
    // The lambda captures by reference and is used only within this function. The label goes into
    // the object name as well, so the chip stays "metric:automations" even when refreshLists()
    // gives it the singular noun for a count of one.
    const auto metric = [&](const QString& symbol, const QString& label) {
        auto* chip = new MetricPill(symbol, label, MetricPill::Look::chip);
        chip->setObjectName(u"metric:"_qs + label);
        metrics->addWidget(chip);
        return chip;
    };
    installedMetric_ = metric(u"puzzlepiece.extension"_qs, u"installed"_qs);
    automationsMetric_ = metric(u"clock.badge.checkmark"_qs, u"automations"_qs);
    runningMetric_ = metric(u"play.circle"_qs, u"running"_qs);
    // Beside the chips where it fits, on two lines where it does not.
    auto* format = wrapped(
        new TextLabel({}, u"Folder format: "_qs + PluginManifest::filename + u" + relative entrypoints"_qs,
                      Fonts::system(10, FontWeight::regular, FontDesign::monospaced),
                      AppearanceColor::system(SystemColor::secondary)));
    format->setAlignment(Qt::AlignRight);
    format->setObjectName(u"folderFormat"_qs);
    metrics->addWidget(format, 1);
    column->addLayout(metrics);
    return panel;
}

// Stands in for the four working panels while the engine is off. Its button takes the same route
// as the engine switch, so both ask the same question before anything is enabled. The headline is
// left empty here because it depends on the number of plugins and is set in refreshLists().
QWidget* PluginSettingsView::pausedPanel() {
    auto* panel = new QWidget;
    panel->setMinimumHeight(70);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* icon = new SymbolBadge(30, 24, false);
    icon->setSymbol(u"puzzlepiece.extension"_qs);
    row->addWidget(icon);
    // Centred by the stretches, so that the message gets the height its wrapped lines need and the
    // two lines stand in the middle of the row, as the symbol and the button do.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch();
    pausedHeadline_ = new TextLabel({}, {}, Fonts::system(11, FontWeight::semibold),
                                    AppearanceColor::system(SystemColor::primary));
    pausedHeadline_->setObjectName(u"pausedHeadline"_qs);
    texts->addWidget(pausedHeadline_);
    auto* message = wrapped(new TextLabel(
        {}, u"Turn on the Plugin Engine to install, configure, approve or run plugins and automations."_qs,
        Fonts::caption(), AppearanceColor::system(SystemColor::secondary)));
    message->setObjectName(u"pausedMessage"_qs);
    texts->addWidget(message);
    texts->addStretch();
    row->addLayout(texts, 1);
    auto* turnOn = new Button(Button::Style::prominent, u"Turn On…"_qs);
    turnOn->setObjectName(u"turnOnButton"_qs);
    connect(turnOn, &QAbstractButton::clicked, this, &PluginSettingsView::requestEngineEnable);
    row->addWidget(turnOn);
    return panel;
}

// Builds the centred symbol, headline and message shown in place of an empty list. The caller
// gives the sizes because the two uses differ: the automations state is at least 110 high with
// text up to 430 wide, the installed state 150 and 440.
QWidget* PluginSettingsView::emptyState(const QString& symbol, qreal symbolSize, const QString& headline,
                                        const QString& message, int spacing, int minimumHeight,
                                        int textWidth) {
    auto* state = new QWidget;
    state->setObjectName(u"emptyState"_qs);
    state->setMinimumHeight(minimumHeight);
    auto* column = new QVBoxLayout(state);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addStretch();
    // The badge is 8 larger than its symbol, which leaves 4 on each side: a symbol of 24 gets a
    // badge of 32, and one of 28 gets 36.
    auto* icon = new SymbolBadge(int(symbolSize + 8), symbolSize, false);
    icon->setSymbol(symbol);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = new TextLabel({}, headline, Fonts::system(11, FontWeight::semibold),
                                AppearanceColor::system(SystemColor::primary));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = wrapped(
        new TextLabel({}, message, Fonts::caption(), AppearanceColor::system(SystemColor::secondary)));
    text->setAlignment(Qt::AlignHCenter);
    // The text has the only stretch factor in its row, so it grows first, up to this width. Beyond
    // that the stretches on both sides share the rest and keep it in the middle.
    text->setMaximumWidth(textWidth);
    // Centred by the stretches, so that the label gets the height its wrapped lines need.
    auto* centred = new QHBoxLayout;
    centred->addStretch();
    centred->addWidget(text, 1);
    centred->addStretch();
    column->addLayout(centred);
    column->addStretch();
    return state;
}

// The reduced row for a plugin while the engine is off: name, version and removal, with nothing
// that configures or runs it. It has no refresh of its own, so its texts are those of the record
// it was built with.
QWidget* PluginSettingsView::savedPluginRow(const InstalledPlugin& plugin) {
    auto* row = new QWidget;
    row->setObjectName(u"savedPlugin:"_qs + plugin.manifest.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* icon = new SymbolBadge(32, 14, true);
    icon->setSymbol(u"puzzlepiece.extension"_qs);
    icon->setTint(AppearanceColor::system(SystemColor::secondary), 0.1);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new TextLabel({}, plugin.manifest.name, Fonts::system(11, FontWeight::semibold),
                                   AppearanceColor::system(SystemColor::primary)));
    texts->addWidget(new TextLabel({}, u"Version "_qs + plugin.manifest.version + u" · saved and inactive"_qs,
                                   Fonts::caption2(), AppearanceColor::system(SystemColor::secondary)));
    line->addLayout(texts, 1);
    auto* remove = new Button(Button::Style::destructive, u"Remove…"_qs);
    remove->setObjectName(u"removeButton:"_qs + plugin.manifest.id);
    // The click handler keeps only the id and looks the plugin up when it is clicked. It therefore
    // asks about the manager's record of that moment, and does nothing if the plugin has gone. The
    // return inside the loop also ends the walk through the list as soon as the request is made.
    const QString id = plugin.manifest.id;
    connect(remove, &QAbstractButton::clicked, this, [this, id] {
        for (const InstalledPlugin& each : manager_.plugins())
            if (each.manifest.id == id)
                return requestRemoval(each);
    });
    line->addWidget(remove);
    return row;
}

// Combines the declared triggers with their stored states anew on each call. Keep the result in a
// variable when several lookups must agree, as refreshLists() does.
QList<PluginAutomationDescriptor> PluginSettingsView::automations() const {
    return buildAutomationDescriptors(manager_.plugins(), manager_.automationStates());
}

QStringList PluginSettingsView::shownPanelTitles() const {
    QStringList titles;
    // isHidden() reads the panel's own flag, which refreshEngine() sets. isVisible() would also be
    // false whenever the page or its window is out of view, and the result would then be empty.
    for (const SettingsPanel* panel : panels_)
        if (!panel->isHidden())
            titles.append(panel->title());
    return titles;
}

void PluginSettingsView::refresh() {
    refreshEngine();
    refreshLists();
}

// Sets everything that depends on the engine being on or off, then the message line and the
// visibility of the panels. Each value is assigned in both states, so nothing of the previous
// state remains after a switch.
void PluginSettingsView::refreshEngine() {
    const bool on = plugins_.pluginEngineEnabled();
    engineIcon_->setSymbol(on ? u"bolt.shield.fill"_qs : u"bolt.shield"_qs);
    engineIcon_->setTint(AppearanceColor::system(on ? SystemColor::green : SystemColor::secondary),
                         on ? 0.14 : 0.1);
    engineHeadline_->setText(on ? u"Plugin execution is enabled"_qs : u"Plugin execution is off"_qs);
    engineDescription_->setText(on ? u"Trusted plugins and approved automations can run."_qs
                                   : u"Off by default. No plugin commands or automations can run."_qs);
    engineSwitch_->setOn(on);
    engineNotice_->setFill(
        AppearanceColor::system(on ? SystemColor::orange : SystemColor::secondary, on ? 0.09 : 0.07));
    engineNoticeIcon_->setSymbol(on ? u"exclamationmark.shield.fill"_qs : u"pause.circle.fill"_qs);
    engineNoticeIcon_->setTint(AppearanceColor::system(on ? SystemColor::orange : SystemColor::secondary), 0);
    engineNoticeText_->setText(
        on ? u"Local plugin processes run with Tavrine’s user-account access and are not an operating-system sandbox."_qs
           : u"Installed plugins, their settings, approval choices and run history stay on this computer while the engine is off."_qs);

    const std::optional<QString> error = manager_.lastError();
    const std::optional<QString>& notice = manager_.lastNotice();
    // An error takes precedence: when both are present, only the error is shown. When neither is,
    // the line is hidden and its old text stays in place unseen, to be replaced before the line
    // shows again.
    messageLine_->setVisible(error || notice);
    if (error) {
        messageIcon_->setSymbol(u"exclamationmark.triangle.fill"_qs);
        messageIcon_->setTint(AppearanceColor::system(SystemColor::red), 0);
        messageText_->setColor(AppearanceColor::system(SystemColor::red));
        messageText_->setShownText(*error);
    } else if (notice) {
        messageIcon_->setSymbol(u"checkmark.circle.fill"_qs);
        messageIcon_->setTint(AppearanceColor::system(SystemColor::green), 0);
        messageText_->setColor(AppearanceColor::system(SystemColor::green));
        messageText_->setShownText(*notice);
    }

    // With the engine on, five panels show: the engine and these four. With it off, the engine and
    // paused panels show, and the saved panel joins them once at least one plugin is installed.
    // The engine panel is never hidden here, since it holds the switch.
    for (SettingsPanel* panel : {overviewPanel_, automationsPanel_, installedPanel_, runsPanel_})
        panel->setVisible(on);
    pausedPanel_->setVisible(!on);
    savedPanel_->setVisible(!on && !manager_.plugins().isEmpty());
}

// Brings the counts and all the lists up to date, including those in hidden panels. When the
// engine is switched, the panels that appear therefore already hold current rows. Each list
// follows one pattern: collect the ids in display order, sync the rows by id, then refresh the
// rows that can change.
void PluginSettingsView::refreshLists() {
    const QList<InstalledPlugin>& plugins = manager_.plugins();
    installedMetric_->setCount(plugins.size(), u"installed"_qs);
    const std::int64_t automationCount = manager_.enabledAutomationCount();
    // Only this chip needs a noun that follows the count; "installed" and "running" read the same
    // for one and for many.
    automationsMetric_->setCount(automationCount,
                                 nounFor(automationCount, u"automation"_qs, u"automations"_qs));
    runningMetric_->setCount(manager_.runningCommands().size(), u"running"_qs);
    pausedHeadline_->setText(pluginpage::pausedHeadline(plugins.size()));

    QStringList pluginIDs;
    for (const InstalledPlugin& plugin : plugins)
        pluginIDs.append(plugin.manifest.id);
    // Returns a copy, so a row built from it does not depend on the manager's list. The empty
    // record at the end only completes the function: the ids asked for come from that same list.
    auto pluginNamed = [this](const QString& id) {
        for (const InstalledPlugin& plugin : manager_.plugins())
            if (plugin.manifest.id == id)
                return plugin;
        return InstalledPlugin();
    };
    installedEmpty_->setVisible(plugins.isEmpty());
    // The outer function may capture by reference because it is used only during this sync. The
    // removal function inside it is kept by the card and called much later, so it holds its own
    // copy of the id and searches the manager's list again.
    installedList_->sync(pluginIDs, [&](const QString& id) -> QWidget* {
        return new PluginRow(plugins_, *fileManager_, pluginNamed(id), [this, id] {
            for (const InstalledPlugin& each : manager_.plugins())
                if (each.manifest.id == id)
                    return requestRemoval(each);
        });
    });
    // Rows kept from an earlier sync are not built anew, so this is how they learn of changes. The
    // cast relies on this list holding nothing but PluginRow widgets, as the function above
    // creates no other kind.
    for (const QString& id : pluginIDs)
        static_cast<PluginRow*>(installedList_->row(id))->refresh();
    savedList_->sync(pluginIDs, [&](const QString& id) { return savedPluginRow(pluginNamed(id)); });

    const QList<PluginAutomationDescriptor> descriptors = automations();
    QStringList automationIDs;
    for (const PluginAutomationDescriptor& descriptor : descriptors)
        automationIDs.append(descriptor.id());
    automationsEmpty_->setVisible(descriptors.isEmpty());
    automationList_->sync(automationIDs, [&](const QString& id) -> QWidget* {
        // automationIDs was filled from descriptors in the same order, so the position of an id is
        // also the position of its descriptor. Sorting or filtering one without the other would
        // pair rows with the wrong automation.
        const PluginAutomationDescriptor& descriptor = descriptors[automationIDs.indexOf(id)];
        return new PluginAutomationRow(plugins_, descriptor, [this, id] {
            // The descriptors are built again at the click, so the consent sheet describes the
            // automation as it is then and not as it was when the row was made. If it no longer
            // exists, no sheet opens.
            for (const PluginAutomationDescriptor& each : automations())
                if (each.id() == id)
                    return requestAutomationEnable(each);
        });
    });
    for (const QString& id : automationIDs)
        static_cast<PluginAutomationRow*>(automationList_->row(id))->refresh();

    const QList<PluginRunRecord>& history = manager_.history();
    QStringList runIDs;
    // Takes records from the front, so the manager must keep the newest first. With 25 records the
    // loop stops after index 19; with 3 it stops after index 2.
    for (qsizetype i = 0; i < std::min(history.size(), shownRuns); ++i)
        runIDs.append(history[i].id);
    runsEmpty_->setVisible(history.isEmpty());
    // These rows get no refresh afterwards: each copies its record, and a finished run does not
    // change. A run whose id drops out of the first twenty is no longer among the ids passed here.
    runList_->sync(
        runIDs, [&](const QString& id) -> QWidget* { return new PluginRunRow(history[runIDs.indexOf(id)]); });
}

// The plugin has to be stored before the dialog opens, because the dialog takes the name from the
// pending member. The member holds a copy, so the manager's list may change while the question is
// on screen.
void PluginSettingsView::requestRemoval(const InstalledPlugin& plugin) {
    pluginPendingRemoval_ = plugin;
    showRemoveDialog();
}

void PluginSettingsView::requestAutomationEnable(const PluginAutomationDescriptor& automation) {
    automationPendingEnable_ = automation;
    showConsentSheet();
}

// This request carries no data, only the fact that it is pending. If the dialog is already open,
// showEnableDialog() keeps that one, and its finished handler clears the flag.
void PluginSettingsView::requestEngineEnable() {
    engineEnablePending_ = true;
    showEnableDialog();
}

void PluginSettingsView::showRemoveDialog() {
    // A new request replaces a dialog still open for another plugin. The old dialog's connection
    // disappears with it, so its handler cannot clear the plugin that has just been stored.
    delete removeDialog_;
    auto* dialog = new QMessageBox(window());
    removeDialog_ = dialog;
    dialog->setObjectName(u"removePluginDialog"_qs);
    dialog->setWindowTitle(u"tavrine"_qs);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Warning);
    // The text contains the plugin's own name. As plain text, a name such as "<b>Sync</b>" appears
    // exactly as written instead of being formatted.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(u"Remove "_qs +
                    (pluginPendingRemoval_ ? pluginPendingRemoval_->manifest.name : u"plugin"_qs) + u"?"_qs);
    dialog->setInformativeText(
        u"Tavrine’s installed copy, saved settings and automation approvals will be deleted. Existing run history is retained, and the original plugin folder is not changed."_qs);
    QPushButton* remove = dialog->addButton(u"Remove Plugin"_qs, QMessageBox::DestructiveRole);
    remove->setObjectName(u"removePluginButton"_qs);
    QPushButton* cancel = dialog->addButton(u"Cancel"_qs, QMessageBox::RejectRole);
    // Cancel is the default as well as the escape button, so neither Return nor Escape deletes
    // anything by accident.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    keepDefaultButton(dialog, this);
    // Removal happens only if its own button was clicked; every other way of closing counts as
    // cancelling. The id must be read before the pending plugin is reset.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, remove] {
        if (dialog->clickedButton() == remove && pluginPendingRemoval_) {
            plugins_.removePlugin(pluginPendingRemoval_->manifest.id);
        }
        pluginPendingRemoval_.reset();
        removeDialog_ = nullptr;
        // The handler runs inside the dialog's own signal, so the dialog may only be deleted once
        // control is back in the event loop. The member is already null by then, so the destructor
        // will not delete it a second time.
        dialog->deleteLater();
    });
    dialog->open();
}

// Unlike the removal dialog, an open one is kept, since the question is the same whichever control
// asked it. The engine switch and the "Turn On…" button can therefore never stack two dialogs.
void PluginSettingsView::showEnableDialog() {
    if (enableDialog_)
        return;
    auto* dialog = new QMessageBox(window());
    enableDialog_ = dialog;
    dialog->setObjectName(u"enableEngineDialog"_qs);
    dialog->setWindowTitle(u"tavrine"_qs);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Question);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(u"Enable the Plugin Engine?"_qs);
    dialog->setInformativeText(
        u"Trusted plugins can run local code with Tavrine’s user-account access. Review each plugin and its requested access before enabling it."_qs);
    QPushButton* enable = dialog->addButton(u"Enable Plugin Engine"_qs, QMessageBox::AcceptRole);
    enable->setObjectName(u"enableEngineButton"_qs);
    QPushButton* cancel = dialog->addButton(u"Cancel"_qs, QMessageBox::RejectRole);
    dialog->setDefaultButton(enable);
    dialog->setEscapeButton(cancel);
    keepDefaultButton(dialog, this);
    connect(dialog, &QMessageBox::finished, this, [this, dialog, enable] {
        engineEnablePending_ = false;
        enableDialog_ = nullptr;
        // This is the only place on the page that turns the engine on. Cancel and Escape fall
        // through and leave it as it was.
        if (dialog->clickedButton() == enable)
            plugins_.setPluginEngineEnabled(true);
        dialog->deleteLater();
    });
    dialog->open();
}

// Needs automationPendingEnable_ to be set, because it is dereferenced without a test;
// requestAutomationEnable() sets it just before the call.
void PluginSettingsView::showConsentSheet() {
    if (consentSheet_) {
        // A new request replaces the sheet of the earlier one, which then asks nothing more.
        Sheet* earlier = consentSheet_;
        consentSheet_ = nullptr;
        // Without the disconnect, a finished signal from the earlier sheet could still reach the
        // page and set the pointer to null after it has come to refer to the new sheet.
        earlier->disconnect(this);
        delete earlier;
    }
    // The approval function captures this copy, so it switches on exactly the automation the sheet
    // described, even if the pending member has been replaced or reset in the meantime.
    const PluginAutomationDescriptor automation = *automationPendingEnable_;
    auto* view = new AutomationConsentView(
        automation,
        [this, automation] {
            // Approval covers one trigger of one plugin, named by both ids; the plugin's other
            // automations keep their state. Declining only clears the pending request and calls
            // nothing in the model.
            plugins_.setPluginAutomationEnabled(automation.plugin.manifest.id, automation.trigger.id, true);
            automationPendingEnable_.reset();
        },
        [this] { automationPendingEnable_.reset(); });
    consentSheet_ = Sheet::present(this, view, u"consentSheet"_qs);
    // Clearing the pointer when the sheet finishes lets the next request skip the replacement step
    // and keeps the destructor from deleting a sheet that has already closed.
    connect(consentSheet_, &QDialog::finished, this, [this] { consentSheet_ = nullptr; });
}

} // namespace tavrine
