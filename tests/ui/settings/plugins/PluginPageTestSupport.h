#pragma once

// The Plugins page on a real model and plugin manager (a scripted runner that starts no process, a
// clock the test sets, a registry in a temporary home), shown offscreen; plugins installed through
// the model's folder chooser from manifests written by the test.

#include "model/plugins/PluginManagerTestSupport.h"
#include "ui/kit/Button.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/plugins/PluginSettingsView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace tavrine::testing {

class PluginPageTest : public ModelTest {
protected:
    PluginPageTest() {
        clock->time = mayFirstAtTen;
        options.pluginRootURL = home.filePath(u"Plugins"_qs);
        // The due check is the test's to make.
        options.automationPeriod = std::chrono::hours(1);
        runner->setCompletion(ScriptedPluginRunner::Completion::whenReleased);
    }
    ~PluginPageTest() override {
        page.reset();
        if (model) {
            model->plugins().stopPluginAutomations();
            model->plugins().pluginManager().cancelAllRuns();
            runner->releaseAll();
            waitUntil([&] { return !model->plugins().pluginManager().hasRunningCommands(); });
        }
    }

    // The model with the engine as given, and the page on it.
    PluginSettingsView& start(bool engineOn = true) {
        options.pluginEngineEnabled = engineOn;
        AppServices given = services();
        given.pluginManagerFactory = [this](const QString& root, bool enabled) {
            return std::make_unique<PluginManager>(root, enabled, runner, clock);
        };
        AppModel::Creation creation = AppModel::create(options, given);
        EXPECT_TRUE(creation.error.isEmpty()) << creation.error.toStdString();
        model = std::move(creation.model);
        idle();
        page = std::make_unique<PluginSettingsView>(model->plugins(), fileManager);
        page->resize(600, 1400);
        page->show();
        turnEventLoop();
        return *page;
    }
    PluginManager& manager() const { return model->plugins().pluginManager(); }

    // Installs through the model's folder chooser; the plugin is disabled and unreviewed.
    void install(const QJsonObject& manifestObject, const QByteArray& script = "exit 0\n") {
        const QString id = manifestObject.value(u"id"_qs).toString();
        choosers->folder = writePackageFolder(home.filePath(u"sources/"_qs + id), manifestObject, script);
        model->plugins().choosePluginPackage();
        ASSERT_FALSE(manager().lastError()) << manager().lastError()->toStdString();
        turnEventLoop();
    }
    // Installed, approved and enabled.
    void installApproved(const QJsonObject& manifestObject) {
        install(manifestObject);
        model->plugins().trustAndEnablePlugin(manifestObject.value(u"id"_qs).toString());
        ASSERT_FALSE(manager().lastError()) << manager().lastError()->toStdString();
        turnEventLoop();
    }

    template <typename T = QWidget> T* find(const QString& name) const { return page->findChild<T*>(name); }
    // A widget of a dialog or sheet window.
    template <typename T = QWidget> static T* inWindow(QWidget* window, const QString& name) {
        return window ? window->findChild<T*>(name) : nullptr;
    }
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        turnEventLoop();
    }
    // The message line's text, or none while it is hidden.
    std::optional<QString> messageLine() const {
        if (find(u"pluginMessageLine"_qs)->isHidden())
            return std::nullopt;
        return find<QLabel>(u"pluginMessageText"_qs)->text();
    }

    // The dialog's button of that text.
    static QAbstractButton* dialogButton(QMessageBox* dialog, const QString& text) {
        if (!dialog)
            return nullptr;
        for (QAbstractButton* button : dialog->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    static QString labelText(QWidget* label) {
        auto* creator = qobject_cast<TextLabel*>(label);
        return creator ? creator->text() : QString();
    }

    std::shared_ptr<ScriptedPluginRunner> runner = std::make_shared<ScriptedPluginRunner>();
    std::shared_ptr<FakeFileManager> fileManager = std::make_shared<FakeFileManager>();
    std::unique_ptr<PluginSettingsView> page;
};

} // namespace tavrine::testing
