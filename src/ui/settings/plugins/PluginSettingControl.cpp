/*
 * Builds a titled row with one input that suits the setting's kind, and passes values as text
 * between that input and the two functions it was given. The constructor creates exactly one of
 * field, toggle or picker and leaves the other two null; refresh() finds the kind again by testing
 * those pointers. User changes go out through `write_`, and stored values come in through `read_`.
 */
#include "ui/settings/plugins/PluginSettingControl.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/MenuPicker.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/ToggleSwitch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrine {
namespace {

// Long values the manager accepts must survive the field (its default limit would cut them).
constexpr int fieldMaximumLength = 1 << 20;

} // namespace

// The title is built from definition_, not from the parameter, which has been moved from by then.
// This needs definition_ to stay declared before title_ in the class.
PluginSettingControl::PluginSettingControl(PluginSettingDefinition definition, std::function<QString()> read,
                                           std::function<void(const QString&)> write, QWidget* parent)
    : QWidget(parent)
    , definition_(std::move(definition))
    , read_(std::move(read))
    , write_(std::move(write))
    , title_(new TextLabel({}, definition_.title + (definition_.isRequired ? u" *"_qs : QString()),
                           Fonts::caption(FontWeight::semibold),
                           AppearanceColor::system(SystemColor::primary))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* labels = new QWidget;
    // The fixed width makes the inputs of settings stacked below each other start at the same
    // place.
    labels->setFixedWidth(labelWidth);
    auto* column = new QVBoxLayout(labels);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    title_->setWrapping(true);
    column->addWidget(title_);
    if (!definition_.detail.isEmpty()) {
        detail_ = new TextLabel({}, definition_.detail, Fonts::caption2(),
                                AppearanceColor::system(SystemColor::secondary));
        detail_->setWrapping(true);
        column->addWidget(detail_);
    }
    column->addStretch();
    row->addWidget(labels, 0, Qt::AlignTop);

    switch (definition_.kind) {
    case PluginSettingKind::string:
    case PluginSettingKind::number:
        field_ = new QLineEdit;
        field_->setMaxLength(fieldMaximumLength);
        ringWhileFocused(field_, 5);
        field_->setFont(Fonts::system(12, FontWeight::regular));
        if (definition_.kind == PluginSettingKind::number)
            field_->setMaximumWidth(numberWidth);
        // textEdited is emitted for the user's edits but not for setText(), so refresh() never
        // writes a value back.
        connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { write_(text); });
        row->addWidget(field_, definition_.kind == PluginSettingKind::string ? 1 : 0, Qt::AlignTop);
        break;
    case PluginSettingKind::boolean:
        toggle_ = new ToggleSwitch(definition_.title);
        toggle_->setLabelHidden(true);
        connect(toggle_, &ToggleSwitch::toggleRequested, this,
                [this](bool wanted) { write_(wanted ? u"true"_qs : u"false"_qs); });
        row->addWidget(toggle_, 0, Qt::AlignTop);
        break;
    case PluginSettingKind::choice:
        picker_ = new MenuPicker;
        picker_->addItems(definition_.choices);
        picker_->setAccessibleName(definition_.title);
        picker_->setFont(Fonts::system(12, FontWeight::regular));
        // activated comes only from a choice the user makes, so setting the index in refresh()
        // does not write.
        connect(picker_, &QComboBox::activated, this,
                [this](int index) { write_(picker_->itemText(index)); });
        row->addWidget(picker_, 0, Qt::AlignTop);
        break;
    }
    // A text field takes the spare width itself; the other inputs need this stretch to stay beside
    // the labels.
    if (definition_.kind != PluginSettingKind::string)
        row->addStretch();
    // This has to come last, as refresh() fills whichever input the switch created.
    refresh();
}

void PluginSettingControl::refresh() {
    const QString value = read_();
    if (field_) {
        // The field being typed in already shows what it wrote; replacing it would move the caret.
        if (field_->text() != value && !field_->hasFocus())
            field_->setText(value);
    } else if (toggle_) {
        // Case is ignored: "True" is on, while "1", "yes" and an empty text are off.
        toggle_->setOn(value.toLower() == u"true"_qs);
    } else if (picker_) {
        const QSignalBlocker quiet(picker_);
        // With the choices "low" and "high", the value "high" gives index 1. A value outside the
        // choices gives -1, which leaves the picker with nothing selected.
        picker_->setCurrentIndex(static_cast<int>(definition_.choices.indexOf(value)));
    }
}

QString PluginSettingControl::titleText() const {
    return title_->text();
}

bool PluginSettingControl::showsDetail() const {
    return detail_ != nullptr;
}

} // namespace tavrine
