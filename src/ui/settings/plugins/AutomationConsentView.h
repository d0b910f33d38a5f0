#pragma once

// The sheet between wanting an automation on and it running unattended: it names the automation
// and its plugin, says when it would run, lists the access the plugin was approved for, says that
// the plugin is not sandboxed, and warns when the plugin may send data off the computer. It shows
// the automation as it was when consent was asked; "Allow Automation" and "Cancel" run the actions
// the page hands in.

#include "model/plugins/PluginAutomationDescriptor.h"
#include "ui/kit/Sheet.h"

#include <functional>

namespace tavrine {

class Button;

class AutomationConsentView : public SheetContent {
    Q_OBJECT

public:
    AutomationConsentView(PluginAutomationDescriptor automation, std::function<void()> confirm,
                          std::function<void()> cancel, QWidget* parent = nullptr);

    void cancel() override;
    void pressDefault() override;

    const PluginAutomationDescriptor& automation() const { return automation_; }
    Button* allowButton() const { return allow_; }
    Button* cancelButton() const { return cancel_; }

    static constexpr int sheetWidth = 500;

private:
    PluginAutomationDescriptor automation_;
    std::function<void()> confirmAction_;
    std::function<void()> cancelAction_;
    Button* cancel_;
    Button* allow_;
};

} // namespace tavrine
