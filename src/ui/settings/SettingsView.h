#pragma once

// The settings window's content: the theme's background, a header (logo, title, the model's status
// line), the page switch, and a scrolling column with the chosen page and the legal-document buttons.
// It follows the model's theme and font. Its state (SettingsViewState) lives as long as the view,
// which the window keeps for the whole run, so a reopened window shows what it showed.
// The clear-index confirmation and the legal-document sheet are presented while their state is set;
// any way of dismissing them clears it.

#include "model/settings/SettingsPage.h"
#include "model/settings/SettingsViewState.h"
#include "ui/kit/Sheet.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QScrollArea;
class QLabel;

namespace tavrine {

class AppModel;
class TextLabel;
class SettingsPagePicker;
class ThemeScope;
class ThemedPanelBackground;

class SettingsView : public QWidget {
public:
    // Builds the Plugins page, once, when it is first selected; without one the window has no Plugins
    // tab.
    using PageFactory = std::function<QWidget*()>;

    explicit SettingsView(AppModel& model, PageFactory pluginsPage = {}, QWidget* parent = nullptr);
    ~SettingsView() override;

    AppModel& model() const { return model_; }
    const SettingsViewState& state() const { return state_; }
    // The state the Appearance page's form edits in place.
    SettingsViewState& mutableState() { return state_; }

    ThemeScope* scope() const { return scope_; }
    SettingsPagePicker* pagePicker() const { return picker_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The page's widget; none for a page the window does not have.
    QWidget* page(SettingsPage page) const;
    QList<SettingsPage> pages() const;

    void selectPage(SettingsPage page);
    void presentLegalDocument(LegalDocument document);
    // Asks before clearing the index.
    void requestClearIndex();
    // Closes (hides) the window, unless a sheet, dialog or popup of it is open; Ctrl+W and Escape.
    void closeWindow();

    QMessageBox* clearIndexDialog() const { return clearDialog_; }
    Sheet* legalSheet() const { return legalSheet_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void addPage(SettingsPage page, QWidget* content);
    void applyTheme();
    void applyFont();
    void crossFadeFrom(const QPixmap& before);

    AppModel& model_;
    PageFactory pluginsPage_;
    SettingsViewState state_;
    ThemeScope* scope_;
    ThemedPanelBackground* background_;
    QLabel* title_ = nullptr;
    TextLabel* status_ = nullptr;
    SettingsPagePicker* picker_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    std::map<SettingsPage, QWidget*> pages_;
    QList<SettingsPage> pageOrder_;
    QPointer<QMessageBox> clearDialog_;
    QPointer<Sheet> legalSheet_;
};

} // namespace tavrine
