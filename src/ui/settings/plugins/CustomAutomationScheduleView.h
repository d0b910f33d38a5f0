#pragma once

// The sheet in which the user types a schedule of their own for one scheduled automation. At every
// keystroke it shows the schedule as understood with the next three times it would run (counted
// from the moment the sheet opened), or why the text is refused; Apply hands the schedule on and is
// disabled while the text does not parse. Cancel changes nothing.

#include "core/plugins/PluginAutomationSchedule.h"
#include "model/plugins/ScheduleEditorState.h"
#include "ui/kit/Sheet.h"

#include <functional>

class QLineEdit;
class QVBoxLayout;

namespace tavrine {

class Button;
class TextLabel;

class CustomAutomationScheduleView : public SheetContent {
    Q_OBJECT

public:
    CustomAutomationScheduleView(const QString& automationTitle, const QString& expression,
                                 Timestamp previewReference, ScheduleCalendar calendar,
                                 std::function<void(const PluginAutomationSchedule&)> apply,
                                 QWidget* parent = nullptr);

    void cancel() override;
    void pressDefault() override;

    QLineEdit* field() const { return field_; }
    Button* applyButton() const { return apply_; }
    Button* cancelButton() const { return cancel_; }
    const ScheduleEditorState& state() const { return state_; }
    // The validation box's lines: the schedule or the error, then "Next runs" and one line per time.
    QStringList validationLines() const;

    static constexpr int sheetWidth = 480;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void evaluate();

    Timestamp previewReference_;
    ScheduleCalendar calendar_;
    std::function<void(const PluginAutomationSchedule&)> applyAction_;
    QLineEdit* field_;
    QWidget* validation_;
    QVBoxLayout* validationLayout_;
    Button* cancel_;
    Button* apply_;
    ScheduleEditorState state_;
};

} // namespace tavrine
