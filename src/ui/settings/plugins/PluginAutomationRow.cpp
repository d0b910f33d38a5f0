/*
 * Builds one automation's row and keeps it in step with the plugin manager. refresh() is the one
 * place that writes live values: it looks up the current plugin and state, derives an
 * AutomationRowState from them and copies its fields into the widgets. The details part exists
 * only while the row is expanded, and details_ being null is what marks it collapsed. Clicks go
 * the other way, through PluginsModel, and touch no label themselves, so a change becomes visible
 * at the next refresh(). The custom schedule sheet calls back into the row, so the row keeps track
 * of it and removes it when it dies.
 */
#include "ui/settings/plugins/PluginAutomationRow.h"

#include "model/plugins/PluginAutomationRules.h"
#include "model/plugins/PluginPageTexts.h"
#include "model/plugins/PluginsModel.h"
#include "ui/kit/Button.h"
#include "ui/kit/Disclosure.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/MenuPicker.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/Sheet.h"
#include "ui/kit/SymbolBadge.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/ToggleSwitch.h"
#include "ui/settings/plugins/CustomAutomationScheduleView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrine {

// The row keeps references to the model and to its plugin manager, so both must outlive it. Labels
// start empty and are filled by the refresh() at the end of the constructor.
PluginAutomationRow::PluginAutomationRow(PluginsModel& plugins, PluginAutomationDescriptor automation,
                                         std::function<void()> requestEnable, QWidget* parent)
    : QWidget(parent)
    , plugins_(plugins)
    , manager_(plugins.pluginManager())
    , automation_(std::move(automation))
    , requestEnable_(std::move(requestEnable))
    , layout_(new QVBoxLayout(this))
    , chevron_(new Disclosure)
    , icon_(new SymbolBadge(32, 14, true))
    , title_(new TextLabel({}, {}, Fonts::system(11, FontWeight::semibold),
                           AppearanceColor::system(SystemColor::primary)))
    , origin_(new TextLabel({}, {}, Fonts::caption2(), AppearanceColor::system(SystemColor::secondary)))
    , status_(new TextLabel({}, {}, Fonts::caption2(), AppearanceColor::system(SystemColor::secondary)))
    , switch_(new ToggleSwitch(u"Allow unattended execution"_qs)) {
    // Read from the member, because the parameter `automation` has been moved from by now.
    const QString id = automation_.id();
    setObjectName(u"automationRow:"_qs + id);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(chevron_);
    icon_->setSymbol(pluginpage::triggerSymbol(automation_.trigger.event));
    header->addWidget(icon_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title_);
    titles->addWidget(origin_);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    status_->setObjectName(u"automationStatus"_qs);
    header->addWidget(status_);
    switch_->setObjectName(u"automationSwitch:"_qs + id);
    switch_->setLabelHidden(true);
    header->addWidget(switch_);
    layout_->addLayout(header);

    connect(chevron_, &Disclosure::toggled, this, &PluginAutomationRow::setExpanded);
    // Turning on changes nothing in the model here: it calls requestEnable_, which is not checked
    // first and so must not be empty. Turning off goes straight to the model.
    connect(switch_, &ToggleSwitch::toggleRequested, this, [this](bool wanted) {
        if (wanted) {
            requestEnable_();
            return;
        }
        plugins_.setPluginAutomationEnabled(currentPlugin().manifest.id, automation_.trigger.id, false);
    });
    refresh();
}

// The sheet's apply callback captures this row, so a sheet still open is scheduled for deletion
// with it. The guarded pointer is null when the sheet has already gone.
PluginAutomationRow::~PluginAutomationRow() {
    if (customSheet_)
        customSheet_->deleteLater();
}

// Searches the manager's list by manifest id. The result is a copy, so callers may go on using it
// after a call that changes the list.
InstalledPlugin PluginAutomationRow::currentPlugin() const {
    const QList<InstalledPlugin>& plugins = manager_.plugins();
    const auto found = std::find_if(plugins.cbegin(), plugins.cend(), [&](const InstalledPlugin& each) {
        return each.manifest.id == automation_.plugin.manifest.id;
    });
    return found == plugins.cend() ? automation_.plugin : *found;
}

// The state is looked up by plugin id and trigger id together; the descriptor's own state serves
// when the manager has none for that pair.
PluginAutomationState PluginAutomationRow::currentState() const {
    return manager_.automationState(automation_.plugin.manifest.id, automation_.trigger.id)
        .value_or(automation_.state);
}

// Running is judged by the command, not by the trigger: two automations of one plugin that share a
// command both count as running while it runs, whichever of them started it.
AutomationRowState PluginAutomationRow::rowState() const {
    const InstalledPlugin plugin = currentPlugin();
    const bool running = manager_.runningCommands().contains(
        automation::commandKey(plugin.manifest.id, automation_.command.id));
    return AutomationRowState::derive(plugin, currentState(), automation_.trigger, automation_.command,
                                      running, plugins_.libraryRoot().has_value());
}

QString PluginAutomationRow::statusText() const {
    return status_->text();
}

// Safe to call in either form: the header is updated first, and the details only when they exist.
// Everything is derived anew, so no earlier result has to be invalidated.
void PluginAutomationRow::refresh() {
    const InstalledPlugin plugin = currentPlugin();
    const PluginAutomationState state = currentState();
    const AutomationRowState row = rowState();
    title_->setText(row.title);
    origin_->setText(plugin.manifest.name + u" · "_qs + automation_.command.title);
    status_->setText(row.statusSummary);
    status_->setColor(appearanceColor(row.statusTint));
    // The fainter grey of an automation that is off, and red, are moved just enough to read.
    status_->setLegible(row.statusTint != Tint::secondary);
    icon_->setTint(appearanceColor(row.triggerTint), 0.13);
    switch_->setOn(row.switchOn);
    switch_->setEnabled(row.switchEnabled);
    switch_->setToolTip(row.enableHelp);
    if (!details_)
        return;
    if (picker_) {
        // Emptying and refilling moves the current index several times; the blocker keeps those
        // steps from being announced as changes. Items go in the order of scheduleOptions, which
        // chooseSchedule() relies on to turn an index back into a schedule.
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        for (const AutomationScheduleOption& option : row.scheduleOptions)
            picker_->addItem(option.title, option.id);
        picker_->setCurrentIndex(static_cast<int>(row.selectedScheduleOption));
    }
    // A missing message and an empty one are treated alike: the label is hidden.
    const QString message = state.lastMessage.value_or(QString());
    lastMessage_->setVisible(!message.isEmpty());
    lastMessage_->setShownText(message);
    lastMessage_->setColor(row.lastAttemptFailed ? AppearanceColor::system(SystemColor::red)
                                                 : AppearanceColor::system(SystemColor::secondary));
    lastRun_->setVisible(state.lastRunAt.has_value());
    lastRun_->setText(state.lastRunAt ? u"Last: "_qs + pluginpage::dateText(*state.lastRunAt) : QString());
    // Exactly one of the two buttons is shown at a time; canRunAutomation matters only for the one
    // that starts a run.
    runNow_->setVisible(!row.running);
    runNow_->setEnabled(row.canRunAutomation);
    stop_->setVisible(row.running);
}

// Asking for the form the row already has does nothing. Callers may use this directly or through
// the chevron, whose checked state is brought along in both cases.
void PluginAutomationRow::setExpanded(bool expanded) {
    if (expanded == isExpanded())
        return;
    {
        // The chevron's own signal would expand the row a second time.
        const QSignalBlocker quiet(chevron_);
        chevron_->setChecked(expanded);
    }
    if (!expanded) {
        // Deletion waits for the event loop, so the part is hidden first to vanish at once.
        // Clearing the pointer makes isExpanded() false and stops refresh() before it reaches the
        // old widgets.
        details_->hide();
        details_->deleteLater();
        details_ = nullptr;
        return;
    }
    // The order matters: the new labels and the picker are empty until refresh() fills them.
    buildDetails();
    refresh();
}

// The event description, the offer of a schedule and the feedback warning are read once, here.
// refresh() leaves them alone, so a change in them appears only after the row is closed and opened
// again.
void PluginAutomationRow::buildDetails() {
    const AutomationRowState row = rowState();
    details_ = new QWidget;
    details_->setObjectName(u"automationDetails"_qs);
    auto* indent = new QHBoxLayout(details_);
    indent->setContentsMargins(detailsIndent, 0, 0, 0);
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    indent->addLayout(column);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    description_ = new TextLabel({}, row.eventDescription, Fonts::caption(),
                                 AppearanceColor::system(SystemColor::primary));
    description_->setWrapping(true);
    description_->setObjectName(u"eventDescription"_qs);
    texts->addWidget(description_);
    auto* always = new TextLabel(
        {}, u"Runs only while Tavrine is open. Missed schedule occurrences coalesce to one run."_qs,
        Fonts::caption2(), AppearanceColor::system(SystemColor::secondary));
    always->setWrapping(true);
    always->setObjectName(u"automationNote"_qs);
    texts->addWidget(always);
    top->addLayout(texts, 1);
    // Without a schedule to offer no picker is made, and refresh() skips filling it when picker_
    // is null.
    if (row.offersSchedule) {
        picker_ = new MenuPicker;
        picker_->setObjectName(u"schedulePicker:"_qs + automation_.id());
        picker_->setAccessibleName(u"Schedule"_qs);
        picker_->setMaximumWidth(180);
        picker_->setFont(Fonts::system(11, FontWeight::regular));
        // `activated` is emitted for the user's choice only, so selecting an entry from code never
        // writes a schedule back.
        connect(picker_, &QComboBox::activated, this, &PluginAutomationRow::chooseSchedule);
        top->addWidget(picker_, 0, Qt::AlignTop);
        auto* custom = new Button(Button::Style::tinted, u"Custom…"_qs);
        custom->setTint(AppearanceColor::system(SystemColor::secondary));
        custom->setObjectName(u"customScheduleButton:"_qs + automation_.id());
        connect(custom, &QAbstractButton::clicked, this, &PluginAutomationRow::presentCustomSchedule);
        top->addWidget(custom, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    if (row.warnsOfFeedbackLoops) {
        auto* warning = new TextLabel(
            u"arrow.triangle.2.circlepath"_qs,
            u"This rule can write to the library. Tavrine skips its own resulting event and limits causal chains to prevent feedback loops."_qs,
            Fonts::caption2(), AppearanceColor::system(SystemColor::orange));
        warning->setWrapping(true);
        warning->setLegible(true);
        warning->setObjectName(u"feedbackWarning"_qs);
        column->addWidget(warning);
    }
    lastMessage_ = new PlainLabel(Fonts::caption2(), AppearanceColor::system(SystemColor::secondary), true);
    lastMessage_->setObjectName(u"lastMessage"_qs);
    column->addWidget(lastMessage_);

    auto* bottom = new QHBoxLayout;
    lastRun_ = new TextLabel({}, {}, Fonts::caption2(), AppearanceColor::system(SystemColor::secondary));
    lastRun_->setObjectName(u"lastRun"_qs);
    bottom->addWidget(lastRun_);
    bottom->addStretch();
    runNow_ = new Button(Button::Style::tinted, u"Run Now"_qs, u"play.fill"_qs);
    runNow_->setObjectName(u"runNowButton:"_qs + automation_.id());
    stop_ = new Button(Button::Style::tinted, u"Stop"_qs, u"stop.fill"_qs);
    stop_->setObjectName(u"stopButton:"_qs + automation_.id());
    stop_->setTint(AppearanceColor::system(SystemColor::red));
    // Both buttons lead to one slot, which decides by the running state.
    for (Button* button : {runNow_.data(), stop_.data()}) {
        connect(button, &QAbstractButton::clicked, this, &PluginAutomationRow::runOrStop);
        bottom->addWidget(button);
    }
    column->addLayout(bottom);
    // The details have no parent until this layout takes them in.
    layout_->addWidget(details_);
}

// The options are derived again, so the index is checked against the present list: with four
// options 0 to 3 pass, while -1 and 4 are ignored.
void PluginAutomationRow::chooseSchedule(int index) {
    const AutomationRowState row = rowState();
    if (index < 0 || index >= row.scheduleOptions.size())
        return;
    plugins_.setPluginAutomationSchedule(currentPlugin().manifest.id, automation_.trigger.id,
                                         row.scheduleOptions[index].schedule);
}

// The running state at the moment of the click decides, not which button sent it. A stop names the
// command, a start names the trigger.
void PluginAutomationRow::runOrStop() {
    const QString pluginID = currentPlugin().manifest.id;
    if (rowState().running)
        plugins_.cancelPluginRun(pluginID, automation_.command.id);
    else
        plugins_.runPluginAutomationNow(pluginID, automation_.trigger.id);
}

// A second request while a sheet is open is ignored. The time is read from the model's clock once
// and handed to the editor as its fixed reference.
void PluginAutomationRow::presentCustomSchedule() {
    if (customSheet_)
        return;
    const AutomationRowState row = rowState();
    auto* editor = new CustomAutomationScheduleView(
        row.title, row.customScheduleExpression, plugins_.clock().now(), plugins_.clock().calendar(),
        [this](const PluginAutomationSchedule& schedule) {
            plugins_.setPluginAutomationSchedule(currentPlugin().manifest.id, automation_.trigger.id,
                                                 schedule);
        });
    customSheet_ = Sheet::present(this, editor, u"customScheduleEditor"_qs);
    // Cleared as soon as the dialog finishes, so that another sheet can be opened even if the old
    // object still lives.
    connect(customSheet_, &QDialog::finished, this, [this] { customSheet_ = nullptr; });
}

} // namespace tavrine
