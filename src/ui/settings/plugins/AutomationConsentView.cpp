/*
 * Builds the consent sheet for one automation and reports the user's answer. The constructor lays
 * out the content once, from top to bottom, out of the stored descriptor; nothing refreshes it
 * later. Either answer first runs the matching callback and then emits done(), and the buttons
 * take the same route as calls through the SheetContent interface.
 */
#include "ui/settings/plugins/AutomationConsentView.h"

#include "model/plugins/PluginPageTexts.h"
#include "ui/kit/Button.h"
#include "ui/kit/ChipGrid.h"
#include "ui/kit/FilledBox.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/PlainLabel.h"
#include "ui/kit/SymbolBadge.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrine {

// The descriptor and both callbacks are taken by value and moved into members, so the sheet does
// not depend on the caller's objects staying alive. Both callbacks must be callable: they are
// invoked without a check, and an empty std::function throws when called.
AutomationConsentView::AutomationConsentView(PluginAutomationDescriptor automation,
                                             std::function<void()> confirm, std::function<void()> cancel,
                                             QWidget* parent)
    : SheetContent(parent)
    , automation_(std::move(automation))
    , confirmAction_(std::move(confirm))
    , cancelAction_(std::move(cancel))
    , cancel_(new Button(Button::Style::standard, u"Cancel"_qs))
    , allow_(new Button(Button::Style::prominent, u"Allow Automation"_qs)) {
    setObjectName(u"consentView"_qs);
    // With the width fixed, a long trigger summary or note wraps and makes the sheet taller
    // instead of wider.
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* icon = new SymbolBadge(44, 22, true);
    icon->setObjectName(u"consentSymbol"_qs);
    icon->setSymbol(u"clock.badge.checkmark"_qs);
    icon->setTint(AppearanceColor::system(SystemColor::orange), 0.13);
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* headline = new TextLabel({}, u"Allow unattended execution?"_qs, Fonts::headline(),
                                   AppearanceColor::system(SystemColor::primary));
    headline->setObjectName(u"consentHeadline"_qs);
    titles->addWidget(headline);
    auto* origin = new PlainLabel(Fonts::caption(), AppearanceColor::system(SystemColor::secondary));
    // Reads automation_ and not the constructor's parameter, which was already moved from in the
    // initializer list. The same holds for the other reads of the descriptor below.
    origin->setText(automation_.plugin.manifest.name + u" · "_qs + automation_.command.title);
    origin->setObjectName(u"consentOrigin"_qs);
    titles->addWidget(origin);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* trigger = new FilledBox(AppearanceColor::system(SystemColor::primary, 0.05), 10, 12);
    trigger->setObjectName(u"triggerBox"_qs);
    trigger->contentLayout()->setSpacing(7);
    auto* name = new TextLabel(u"bolt.fill"_qs, automation_.title(), Fonts::system(11, FontWeight::semibold),
                               AppearanceColor::system(SystemColor::primary));
    name->setObjectName(u"consentTitle"_qs);
    trigger->contentLayout()->addWidget(name);
    auto* summary = new TextLabel({}, pluginpage::triggerSummary(automation_), Fonts::caption(),
                                  AppearanceColor::system(SystemColor::secondary));
    summary->setObjectName(u"triggerSummary"_qs);
    summary->setWrapping(true);
    trigger->contentLayout()->addWidget(summary);
    column->addWidget(trigger);

    // Refers into the member, so it stays valid for the second use further down, where the warning
    // is decided.
    const QList<PluginCapability>& capabilities = automation_.plugin.manifest.capabilities;
    // A plugin without capabilities gets no access section at all, so the heading never stands
    // over an empty grid.
    if (!capabilities.isEmpty()) {
        auto* access = new QWidget;
        access->setObjectName(u"approvedAccess"_qs);
        auto* list = new QVBoxLayout(access);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(8);
        list->addWidget(new TextLabel({}, u"Approved plugin access"_qs, Fonts::caption(FontWeight::bold),
                                      AppearanceColor::system(SystemColor::primary)));
        auto* grid = new ChipGrid(120, 7);
        for (PluginCapability capability : capabilities) {
            auto* chip = new FilledBox(AppearanceColor::system(SystemColor::primary, 0.06), 999, 0);
            // The raw value makes a chip findable by its capability. Duplicates are not merged: a
            // capability listed twice gives two chips with the same name.
            chip->setObjectName(u"chip:"_qs + rawValue(capability));
            chip->contentLayout()->setContentsMargins(8, 5, 8, 5);
            auto* label = new TextLabel({}, title(capability), Fonts::caption2(FontWeight::semibold),
                                        AppearanceColor::system(SystemColor::primary));
            label->setAlignment(Qt::AlignCenter);
            chip->contentLayout()->addWidget(label);
            grid->addChip(chip);
        }
        list->addWidget(grid);
        column->addWidget(access);
    }

    // Added whatever the capabilities are, unlike the access list above and the warning below,
    // since this note holds for a plugin that declares none too.
    auto* sandbox = new TextLabel(
        u"exclamationmark.shield.fill"_qs,
        u"This trusted local plugin runs as your user account and is not OS-sandboxed. This separate approval controls Tavrine’s scheduler; code you run manually could still create its own background work."_qs,
        Fonts::caption(), AppearanceColor::system(SystemColor::orange));
    sandbox->setWrapping(true);
    sandbox->setLegible(true);
    sandbox->setObjectName(u"sandboxNote"_qs);
    column->addWidget(sandbox);
    // Either capability is enough, and both together still give one warning: a list of network and
    // ai shows two chips above but a single line here. An empty list contains neither, so the
    // warning is left out.
    if (capabilities.contains(PluginCapability::network) || capabilities.contains(PluginCapability::ai)) {
        auto* warning = new TextLabel(
            u"network"_qs, u"This plugin may send library or configuration data off this computer."_qs,
            Fonts::caption(FontWeight::semibold), AppearanceColor::system(SystemColor::red));
        warning->setWrapping(true);
        warning->setLegible(true);
        warning->setObjectName(u"offComputerWarning"_qs);
        column->addWidget(warning);
    }

    auto* buttons = new QHBoxLayout;
    // The stretch takes the spare width and pushes both buttons to the trailing edge, Cancel
    // before Allow.
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(allow_);
    column->addLayout(buttons);
    // Connected to the overrides and not to the callbacks themselves, so a click also emits
    // done().
    connect(cancel_, &QAbstractButton::clicked, this, &AutomationConsentView::cancel);
    connect(allow_, &QAbstractButton::clicked, this, &AutomationConsentView::pressDefault);
}

// Runs the page's cancel action before done(), so whoever listens for done() finds that action
// already carried out. Nothing here touches the sheet's members after the signal.
void AutomationConsentView::cancel() {
    cancelAction_();
    emit done();
}

// Gives consent: runs the confirm action, then done(), in the same order as cancel(). There is no
// further question or check in between, so any call to this method counts as pressing Allow.
void AutomationConsentView::pressDefault() {
    confirmAction_();
    emit done();
}

} // namespace tavrine
