#include "ui/settings/plugins/CustomAutomationScheduleView.h"

#include "ui/creator/CreatorButton.h"
#include "ui/creator/CreatorLabel.h"
#include "ui/panel/PanelFonts.h"
#include "ui/settings/plugins/PluginFilledBox.h"
#include "ui/settings/plugins/PluginPageTexts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrine {

CustomAutomationScheduleView::CustomAutomationScheduleView(
    const QString& automationTitle, const QString& expression, Timestamp previewReference,
    ScheduleCalendar calendar, std::function<void(const PluginAutomationSchedule&)> apply, QWidget* parent)
    : PluginSheetContent(parent)
    , previewReference_(previewReference)
    , calendar_(std::move(calendar))
    , applyAction_(std::move(apply))
    , field_(new QLineEdit)
    , cancel_(new CreatorButton(CreatorButton::Style::standard, u"Cancel"_qs))
    , apply_(new CreatorButton(CreatorButton::Style::prominent, u"Apply"_qs)) {
    setObjectName(u"customScheduleView"_qs);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(new CreatorLabel({}, u"Custom Schedule"_qs, PanelFonts::headline(),
                                        AppearanceColor::system(SystemColor::primary)));
    heading->addWidget(new CreatorLabel({}, automationTitle, PanelFonts::caption(),
                                        AppearanceColor::system(SystemColor::secondary)));
    column->addLayout(heading);

    auto* editor = new QVBoxLayout;
    editor->setSpacing(7);
    editor->addWidget(new CreatorLabel({}, u"Schedule expression"_qs,
                                       PanelFonts::caption(FontWeight::semibold),
                                       AppearanceColor::system(SystemColor::primary)));
    field_->setObjectName(u"scheduleExpression"_qs);
    field_->setPlaceholderText(u"daily at 09:00"_qs);
    field_->setFont(PanelFonts::system(12, FontWeight::regular));
    field_->setText(expression);
    editor->addWidget(field_);
    auto* examples = new CreatorLabel(
        {}, u"Examples: every 30 minutes · daily at 18:00 · weekly on Monday and Friday at 09:00"_qs,
        PanelFonts::caption2(), AppearanceColor::system(SystemColor::secondary));
    examples->setWrapping(true);
    editor->addWidget(examples);
    column->addLayout(editor);

    auto* box = new PluginFilledBox(AppearanceColor::system(SystemColor::primary, 0.05), 10, 11);
    box->setObjectName(u"validationBox"_qs);
    box->setMinimumHeight(74);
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

    connect(field_, &QLineEdit::textChanged, this, &CustomAutomationScheduleView::evaluate);
    connect(cancel_, &QAbstractButton::clicked, this, &CustomAutomationScheduleView::cancel);
    connect(apply_, &QAbstractButton::clicked, this, &CustomAutomationScheduleView::pressDefault);
    evaluate();
}

void CustomAutomationScheduleView::cancel() {
    emit done();
}

void CustomAutomationScheduleView::pressDefault() {
    // Parsed again: the button's state could lag behind the text.
    const ScheduleEditorState now =
        ScheduleEditorState::evaluate(field_->text(), previewReference_, calendar_);
    if (!now.canApply())
        return;
    applyAction_(*now.schedule);
    emit done();
}

void CustomAutomationScheduleView::showEvent(QShowEvent* event) {
    PluginSheetContent::showEvent(event);
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); });
}

void CustomAutomationScheduleView::evaluate() {
    state_ = ScheduleEditorState::evaluate(field_->text(), previewReference_, calendar_);
    apply_->setEnabled(state_.canApply());
    while (QLayoutItem* item = validationLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!state_.canApply()) {
        auto* error = new CreatorLabel(u"exclamationmark.circle.fill"_qs, state_.message,
                                       PanelFonts::caption(), AppearanceColor::system(SystemColor::red));
        error->setWrapping(true);
        error->setLegible(true);
        validationLayout_->addWidget(error);
        return;
    }
    auto* understood = new CreatorLabel(u"checkmark.circle.fill"_qs, state_.message,
                                        PanelFonts::caption(FontWeight::semibold),
                                        AppearanceColor::system(SystemColor::green));
    understood->setLegible(true);
    validationLayout_->addWidget(understood);
    if (state_.nextRuns.isEmpty())
        return;
    validationLayout_->addSpacing(4);
    validationLayout_->addWidget(new CreatorLabel({}, u"Next runs"_qs,
                                                  PanelFonts::caption2(FontWeight::semibold),
                                                  AppearanceColor::system(SystemColor::secondary)));
    for (qsizetype i = 0; i < state_.nextRuns.size(); ++i)
        validationLayout_->addWidget(
            new CreatorLabel({},
                             QString::asprintf("%lld", static_cast<long long>(i + 1)) + u".  "_qs +
                                 pluginpage::dateText(state_.nextRuns[i], calendar_.timeZone),
                             PanelFonts::system(10, FontWeight::regular, FontDesign::monospaced),
                             AppearanceColor::system(SystemColor::primary)));
}

QStringList CustomAutomationScheduleView::validationLines() const {
    QStringList lines;
    for (const CreatorLabel* label : validation_->findChildren<CreatorLabel*>(Qt::FindDirectChildrenOnly))
        lines.append(label->text());
    return lines;
}

} // namespace tavrine
