/*
 * Lets the user type a schedule expression and shows at once how it is understood. Each text
 * change runs evaluate(), which parses the text, enables or disables Apply and rebuilds the lines
 * in the validation box. Applying parses the text once more and hands the resulting schedule to
 * the caller's action before done(); cancelling only emits done(). Both parses use the same
 * reference time and calendar, so the same text is judged alike.
 */
#include "ui/settings/plugins/CustomAutomationScheduleView.h"

#include "model/plugins/PluginPageTexts.h"
#include "ui/kit/Button.h"
#include "ui/kit/FilledBox.h"
#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrine {

// The reference time is kept for the life of the sheet, so the preview does not shift while the
// user types. The apply action must be callable, because pressDefault() invokes it without a
// check.
CustomAutomationScheduleView::CustomAutomationScheduleView(
    const QString& automationTitle, const QString& expression, Timestamp previewReference,
    ScheduleCalendar calendar, std::function<void(const PluginAutomationSchedule&)> apply, QWidget* parent)
    : SheetContent(parent)
    , previewReference_(previewReference)
    , calendar_(std::move(calendar))
    , applyAction_(std::move(apply))
    , field_(new QLineEdit)
    , cancel_(new Button(Button::Style::standard, u"Cancel"_qs))
    , apply_(new Button(Button::Style::prominent, u"Apply"_qs)) {
    setObjectName(u"customScheduleView"_qs);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(new TextLabel({}, u"Custom Schedule"_qs, Fonts::headline(),
                                     AppearanceColor::system(SystemColor::primary)));
    heading->addWidget(new TextLabel({}, automationTitle, Fonts::caption(),
                                     AppearanceColor::system(SystemColor::secondary)));
    column->addLayout(heading);

    auto* editor = new QVBoxLayout;
    editor->setSpacing(7);
    editor->addWidget(new TextLabel({}, u"Schedule expression"_qs, Fonts::caption(FontWeight::semibold),
                                    AppearanceColor::system(SystemColor::primary)));
    field_->setObjectName(u"scheduleExpression"_qs);
    ringWhileFocused(field_, 5);
    field_->setPlaceholderText(u"daily at 09:00"_qs);
    field_->setFont(Fonts::system(12, FontWeight::regular));
    // Set before textChanged is connected, so it does not reach evaluate() while validationLayout_
    // has yet to be created.
    field_->setText(expression);
    editor->addWidget(field_);
    auto* examples = new TextLabel(
        {}, u"Examples: every 30 minutes · daily at 18:00 · weekly on Monday and Friday at 09:00"_qs,
        Fonts::caption2(), AppearanceColor::system(SystemColor::secondary));
    examples->setWrapping(true);
    editor->addWidget(examples);
    column->addLayout(editor);

    auto* box = new FilledBox(AppearanceColor::system(SystemColor::primary, 0.05), 10, 11);
    box->setObjectName(u"validationBox"_qs);
    // Keeps the box from shrinking below this height when a preview with several runs gives way to
    // a single error line.
    box->setMinimumHeight(74);
    // A container of its own inside the box, so evaluate() can clear its layout completely without
    // removing the box's stretch.
    validation_ = new QWidget;
    validationLayout_ = new QVBoxLayout(validation_);
    validationLayout_->setContentsMargins(0, 0, 0, 0);
    validationLayout_->setSpacing(4);
    box->contentLayout()->addWidget(validation_);
    box->contentLayout()->addStretch();
    column->addWidget(box);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    column->addLayout(buttons);

    // textChanged also reports text set by code, which textEdited would not, so the preview
    // follows either way.
    connect(field_, &QLineEdit::textChanged, this, &CustomAutomationScheduleView::evaluate);
    connect(cancel_, &QAbstractButton::clicked, this, &CustomAutomationScheduleView::cancel);
    connect(apply_, &QAbstractButton::clicked, this, &CustomAutomationScheduleView::pressDefault);
    // The initial text was set before the connection, so the first result has to be asked for
    // here.
    evaluate();
}

// Closes without calling the apply action, so the typed text is dropped.
void CustomAutomationScheduleView::cancel() {
    emit done();
}

void CustomAutomationScheduleView::pressDefault() {
    // Parsed again: the button's state could lag behind the text.
    const ScheduleEditorState now =
        ScheduleEditorState::evaluate(field_->text(), previewReference_, calendar_);
    // With text that does not parse to a usable schedule the sheet stays open and nothing is
    // emitted, leaving the error in view.
    if (!now.canApply())
        return;
    // The dereference relies on canApply() being true only when a schedule is present, hence the
    // check just above.
    applyAction_(*now.schedule);
    emit done();
}

void CustomAutomationScheduleView::showEvent(QShowEvent* event) {
    SheetContent::showEvent(event);
    // A zero timer waits until control is back in the event loop, after the show event has been
    // handled. With field_ as the context object the call is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

// Parses the current text into state_ and rebuilds the validation lines from scratch. An unusable
// text gives one red message; a usable one gives a green message and, if there are any, the next
// runs.
void CustomAutomationScheduleView::evaluate() {
    state_ = ScheduleEditorState::evaluate(field_->text(), previewReference_, calendar_);
    apply_->setEnabled(state_.canApply());
    // takeAt(0) returns null once the layout is empty, which ends the loop. A spacing item has no
    // widget, and deleting null does nothing. The labels are deleted at once and not with
    // deleteLater(), so validationLines() cannot find old ones next to the new.
    while (QLayoutItem* item = validationLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!state_.canApply()) {
        auto* error = new TextLabel(u"exclamationmark.circle.fill"_qs, state_.message, Fonts::caption(),
                                    AppearanceColor::system(SystemColor::red));
        error->setWrapping(true);
        error->setLegible(true);
        validationLayout_->addWidget(error);
        return;
    }
    auto* understood =
        new TextLabel(u"checkmark.circle.fill"_qs, state_.message, Fonts::caption(FontWeight::semibold),
                      AppearanceColor::system(SystemColor::green));
    understood->setLegible(true);
    validationLayout_->addWidget(understood);
    // A usable schedule may come without preview dates; then the heading is left out as well.
    if (state_.nextRuns.isEmpty())
        return;
    validationLayout_->addSpacing(4);
    validationLayout_->addWidget(new TextLabel({}, u"Next runs"_qs, Fonts::caption2(FontWeight::semibold),
                                               AppearanceColor::system(SystemColor::secondary)));
    // Numbers are the index plus one, so the first run reads "1.  " and its date. The dates are
    // written in the calendar's time zone, the same calendar the expression was evaluated with.
    for (qsizetype i = 0; i < state_.nextRuns.size(); ++i)
        validationLayout_->addWidget(
            new TextLabel({},
                          QString::asprintf("%lld", static_cast<long long>(i + 1)) + u".  "_qs +
                              pluginpage::dateText(state_.nextRuns[i], calendar_.timeZone),
                          Fonts::system(10, FontWeight::regular, FontDesign::monospaced),
                          AppearanceColor::system(SystemColor::primary)));
}

// Collects the text of the labels evaluate() has just placed; adding them to the layout made them
// direct children of validation_. A usable schedule with two runs gives four entries: the message,
// "Next runs" and two dates. An error gives one.
QStringList CustomAutomationScheduleView::validationLines() const {
    QStringList lines;
    for (const TextLabel* label : validation_->findChildren<TextLabel*>(Qt::FindDirectChildrenOnly))
        lines.append(label->text());
    return lines;
}

} // namespace tavrine
