#pragma once

// Edits one declared plugin setting: its title (with " *" when required) and detail in a column 155
// points wide beside an input of the setting's kind. Every value is text; every change the user
// makes is handed to `write` at once, unchecked. refresh() shows the value `read` gives, without
// disturbing a field being typed in.

#include "core/plugins/PluginManifest.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;

namespace tavrine {

class TextLabel;
class ToggleSwitch;

class PluginSettingControl : public QWidget {
    Q_OBJECT

public:
    PluginSettingControl(PluginSettingDefinition definition, std::function<QString()> read,
                         std::function<void(const QString&)> write, QWidget* parent = nullptr);

    void refresh();

    const PluginSettingDefinition& definition() const { return definition_; }
    // The input of the setting's kind; the others are null.
    QLineEdit* field() const { return field_; }
    ToggleSwitch* toggle() const { return toggle_; }
    QComboBox* picker() const { return picker_; }
    QString titleText() const;
    bool showsDetail() const;

    static constexpr int labelWidth = 155;
    static constexpr int numberWidth = 180;

private:
    PluginSettingDefinition definition_;
    std::function<QString()> read_;
    std::function<void(const QString&)> write_;
    TextLabel* title_;
    TextLabel* detail_ = nullptr;
    QLineEdit* field_ = nullptr;
    ToggleSwitch* toggle_ = nullptr;
    QComboBox* picker_ = nullptr;
};

} // namespace tavrine
