// The settings window's Plugins page in every theme: with no plugins (engine on and off), with the
// example plugins installed, reviewed and run (cards, automations and runs opened), and the consent
// sheet and the custom schedule editor as their sheets show them.

#include "GalleryModel.h"
#include "GalleryRender.h"

#include "core/search/NativeSearchStore.h"
#include "desktop/DesktopFileManager.h"
#include "model/AppModel.h"
#include "support/ScriptedPluginRunner.h"
#include "ui/kit/Sheet.h"
#include "ui/settings/plugins/AutomationConsentView.h"
#include "ui/settings/plugins/CustomAutomationScheduleView.h"
#include "ui/settings/plugins/PluginAutomationRow.h"
#include "ui/settings/plugins/PluginRow.h"
#include "ui/settings/plugins/PluginRunRow.h"
#include "ui/settings/plugins/PluginSettingsView.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace tavrine::gallery {
namespace {

// 1 May 2024, 10:00 in Berlin, so that every page shows the same times.
class GalleryClock final : public Clock {
public:
    Timestamp now() const override { return 1714550400; }
    ScheduleCalendar calendar() const override { return {QTimeZone(QByteArrayLiteral("Europe/Berlin"))}; }
};

// What the example runs print, so the recent runs show output with a long line, errors and a
// time-out. They start a minute apart from the gallery's clock and take their own time, so every
// page shows the same times.
PluginRunRecord scriptedRun(const ScriptedPluginRunner::Call& call) {
    const QString command = call.command.id;
    PluginRunRecord record;
    Timestamp offset = 0;
    Timestamp duration = 0;
    if (command == u"count"_qs) {
        record =
            ScriptedPluginRunner::recordFor(call, PluginRunStatus::succeeded, 0, u"42 notes in 6 folders"_qs);
        duration = 0.18;
    } else if (command == u"show"_qs) {
        // What print-context prints: its variables, then the run context on one long line.
        const PluginRunContext& context = call.context;
        QString output = u"Run "_qs + context.runID + u" of "_qs + context.pluginID + u' ' +
                         call.plugin.manifest.version + u", command "_qs + context.commandID + u" ("_qs +
                         rawValue(context.trigger) + u")\n"_qs;
        if (context.libraryPath)
            output += u"Library: "_qs + *context.libraryPath + u'\n';
        output += u"Context:\n"_qs + QString::fromUtf8(runContextDocument(context)) + u'\n';
        record = ScriptedPluginRunner::recordFor(
            call, PluginRunStatus::failed, 2, output,
            u"show-context.sh: line 3: jq: command not found\nInstall jq and run the command again."_qs);
        offset = 60;
        duration = 0.42;
    } else {
        record = ScriptedPluginRunner::recordFor(call, PluginRunStatus::timedOut);
        record.outputWasTruncated = true;
        offset = 120;
        duration = Timestamp(call.command.timeoutSeconds);
    }
    record.startedAt = call.context.timestamp + offset;
    record.finishedAt = record.startedAt + duration;
    return record;
}

// The scripted runs finish at once, so these pages wait less after each step.
constexpr int pluginSettle = 30;

enum class Plugins { none, examples };

// A model on a plugin root of its own with the page on it, and what the page shows set up.
class PluginsPage : public QWidget {
public:
    PluginsPage(const GalleryContext& context, const QString& name, bool engineOn, Plugins plugins) {
        const QString folder = context.scratchFolder + u"/plugins-"_qs + name + u'-' +
                               rawValue(context.preset) +
                               (context.scheme == ColorScheme::dark ? u"-dark"_qs : u"-light"_qs);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        auto settings = std::make_shared<QSettings>(folder + u"/tavrine.conf"_qs, QSettings::IniFormat);
        auto choosers = std::make_shared<FolderChooser>();
        auto runner = std::make_shared<ScriptedPluginRunner>();
        runner->setScript(scriptedRun);
        runner->setCompletion(ScriptedPluginRunner::Completion::immediately);
        auto clock = std::make_shared<GalleryClock>();
        AppModelOptions options;
        options.store = NativeSearchStore::inMemory();
        options.registerShortcuts = false;
        options.pluginRootURL = folder + u"/Plugins"_qs;
        options.pluginEngineEnabled = true;
        options.automationPeriod = std::chrono::hours(1);
        AppServices services;
        services.settings = settings;
        services.clipboard = std::make_shared<NoClipboard>();
        services.choosers = choosers;
        services.windows = std::make_shared<GalleryWindows>(false);
        services.clock = clock;
        services.pluginManagerFactory = [runner, clock](const QString& root, bool enabled) {
            return std::make_unique<PluginManager>(root, enabled, runner, clock);
        };
        model_ = AppModel::create(options, services).model;
        settle(*model_, pluginSettle);
        if (plugins == Plugins::examples) {
            choosers->folder = QStringLiteral(TAVRINE_SAMPLE_LIBRARY);
            model_->library().chooseImportRoot();
            settle(*model_, pluginSettle);
            const QString examples = QStringLiteral(TAVRINE_SOURCE_DIR) + u"/examples/plugins/"_qs;
            for (const char16_t* example :
                 {u"nightly-digest", u"greeting-python", u"note-count", u"print-context", u"launch-report"}) {
                choosers->folder = examples + QString::fromUtf16(example);
                model_->plugins().choosePluginPackage();
            }
            for (const char16_t* id : {u"examples.nightly-digest", u"examples.greeting-python",
                                       u"examples.note-count", u"examples.print-context"})
                model_->plugins().trustAndEnablePlugin(QString::fromUtf16(id));
            model_->plugins().setPluginAutomationEnabled(u"examples.nightly-digest"_qs, u"morning"_qs, true);
            for (const auto& [plugin, command] :
                 {std::pair{u"examples.note-count", u"count"}, std::pair{u"examples.print-context", u"show"},
                  std::pair{u"examples.greeting-python", u"greet"}}) {
                model_->plugins().runPlugin(QString::fromUtf16(plugin), QString::fromUtf16(command));
                settle(*model_, pluginSettle);
            }
        }
        if (!engineOn)
            model_->plugins().setPluginEngineEnabled(false);
        settle(*model_, pluginSettle);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        page_ = new PluginSettingsView(model_->plugins(), std::make_shared<DesktopFileManager>());
        layout->addWidget(page_);
        layout->addStretch();
        if (plugins == Plugins::examples && engineOn) {
            if (auto* card = page_->findChild<PluginRow*>(u"pluginRow:examples.greeting-python"_qs))
                card->setExpanded(true);
            if (auto* automation = page_->findChild<PluginAutomationRow*>(
                    u"automationRow:examples.nightly-digest:morning"_qs))
                automation->setExpanded(true);
            const QList<PluginRunRow*> runs = page_->findChildren<PluginRunRow*>();
            for (PluginRunRow* run : runs)
                if (run->run().commandID == u"show"_qs)
                    run->setExpanded(true);
        }
    }
    ~PluginsPage() override {
        delete page_;
        settle(*model_, 0);
    }

private:
    std::unique_ptr<AppModel> model_;
    PluginSettingsView* page_ = nullptr;
};

PluginAutomationDescriptor consentExample() {
    PluginAutomationDescriptor automation;
    automation.plugin.manifest.id = u"examples.nightly-digest"_qs;
    automation.plugin.manifest.name = u"Nightly Digest"_qs;
    automation.plugin.manifest.capabilities = {PluginCapability::libraryRead, PluginCapability::libraryWrite,
                                               PluginCapability::network, PluginCapability::ai,
                                               PluginCapability::automation};
    automation.command.id = u"digest"_qs;
    automation.command.title = u"Write Digest"_qs;
    automation.trigger.id = u"morning"_qs;
    automation.trigger.title = u"Every morning"_qs;
    automation.trigger.event = PluginTriggerEvent::scheduled;
    automation.trigger.schedule = u"daily at 06:30"_qs;
    automation.state.pluginID = automation.plugin.manifest.id;
    automation.state.triggerID = automation.trigger.id;
    return automation;
}

// A sheet as the settings window presents it, at the size the sheet takes for its content, pictured
// with a hairline round it so that its bounds show on the panel background. The sheet stays open and
// is drawn afresh with the picture, so what the gallery's check measures is the sheet itself.
class SheetPicture : public QWidget {
public:
    SheetPicture(const GalleryContext& context, SheetContent* content)
        : anchor_(std::make_unique<QWidget>()) {
        anchor_->setAttribute(Qt::WA_DontShowOnScreen);
        ThemeScope* scope = ThemeScope::attach(anchor_.get());
        scope->setInheritedColorScheme(context.scheme);
        scope->setPreset(context.preset);
        anchor_->show();
        sheet_ = Sheet::present(anchor_.get(), content, u"sheet"_qs);
        sheet_->setAttribute(Qt::WA_DontShowOnScreen);
        settleLayout(sheet_);
        setFixedSize(sheet_->size() + QSize(2, 2));
    }
    ~SheetPicture() override {
        if (sheet_)
            sheet_->reject();
        QApplication::processEvents();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QColor(128, 128, 128, 160));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // Rendered from within a render() of the window, the sheet is placed in the window's
        // coordinates.
        if (sheet_)
            sheet_->render(&painter, mapTo(window(), QPoint(1, 1)));
    }

private:
    std::unique_ptr<QWidget> anchor_;
    QPointer<Sheet> sheet_;
};

QWidget* topAligned(QWidget* view) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    layout->addStretch();
    return column;
}

} // namespace

GALLERY_VIEW(pluginsPageEmpty, 632, 980) {
    return new PluginsPage(gallery, u"empty"_qs, true, Plugins::none);
}

GALLERY_VIEW(pluginsPagePaused, 632, 560) {
    return new PluginsPage(gallery, u"paused"_qs, false, Plugins::examples);
}

GALLERY_VIEW(pluginsPageExamples, 632, 1860) {
    return new PluginsPage(gallery, u"examples"_qs, true, Plugins::examples);
}

GALLERY_VIEW(pluginsConsentSheet, 534, 440) {
    return topAligned(new SheetPicture(gallery, new AutomationConsentView(
                                                    consentExample(), [] {}, [] {})));
}

// A plugin that declares no access: no access section, no warning.
GALLERY_VIEW(pluginsConsentSheetNoAccess, 534, 360) {
    PluginAutomationDescriptor automation = consentExample();
    automation.plugin.manifest.capabilities.clear();
    return topAligned(new SheetPicture(gallery, new AutomationConsentView(
                                                    automation, [] {}, [] {})));
}

GALLERY_VIEW(pluginsScheduleEditor, 514, 420) {
    const ScheduleCalendar berlin{QTimeZone(QByteArrayLiteral("Europe/Berlin"))};
    return topAligned(new SheetPicture(
        gallery,
        new CustomAutomationScheduleView(u"Every morning"_qs, u"weekly on friday and monday at 08:00"_qs,
                                         1714550400, berlin, [](const PluginAutomationSchedule&) {})));
}

GALLERY_VIEW(pluginsScheduleEditorError, 514, 360) {
    const ScheduleCalendar berlin{QTimeZone(QByteArrayLiteral("Europe/Berlin"))};
    return topAligned(new SheetPicture(
        gallery, new CustomAutomationScheduleView(u"Every morning"_qs, u"daily at 24:00"_qs, 1714550400,
                                                  berlin, [](const PluginAutomationSchedule&) {})));
}

} // namespace tavrine::gallery
