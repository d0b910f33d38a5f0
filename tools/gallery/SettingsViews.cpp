// The settings window in every theme, with its three pages as the application builds it: the General page
// with a library (and import issues), without one, and the window at its real size on the General and the
// Plugins page; the legal-document sheet; the Appearance page with its badge
// sections closed and open, and with identity badges that cannot be read.

#include "GalleryModel.h"

#include "core/appearance/IdentityBadgeSettingsStore.h"
#include "desktop/DesktopFileManager.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/DisclosureRow.h"
#include "ui/settings/IdentityBadgeEditor.h"
#include "ui/settings/LegalDocumentView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/plugins/PluginSettingsView.h"
#include "ui/theme/ThemeScope.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>

#include <functional>

namespace tavrine::gallery {
namespace {

enum class SettingsLibrary { none, sample, withIssues };

struct Setup {
    SettingsLibrary library = SettingsLibrary::sample;
    SettingsPage page = SettingsPage::general;
    std::function<void(SettingsView&, AppModel&)> prepare{};
    // What the settings hold before the model reads them.
    std::function<void(QSettings&)> stored{};
};

// A copy of the sample library of its own for each page (with two broken files where asked).
QString libraryCopy(const GalleryContext& context, const QString& name, bool issues) {
    const QString target = context.scratchFolder + u"/settings-"_qs + name;
    copySampleLibrary(target);
    if (issues) {
        for (const QString& broken :
             {u"Drafts/half-written.md"_qs, u"Notes/very/deep/folder/of/old/notes/x.md"_qs}) {
            QDir().mkpath(QFileInfo(target + u'/' + broken).path());
            QFile file(target + u'/' + broken);
            if (file.open(QIODevice::WriteOnly))
                file.write("no front matter here\n");
        }
    }
    return target;
}

class SettingsGalleryPage : public QWidget {
public:
    SettingsGalleryPage(const GalleryContext& context, const QString& name, QSize size, const Setup& setup) {
        setAttribute(Qt::WA_DontShowOnScreen);
        // The General page's shortcut and launch-at-login rows work on services of their own.
        PageModelSetup parts = pageModelSetup(context, u"settings-"_qs + name, false);
        parts.options.registerShortcuts = true;
        // The Plugins page's engine keeps its state in a folder of its own, never the user's.
        parts.options.pluginRootURL =
            context.scratchFolder + u"/settings-"_qs + name + u'-' + rawValue(context.preset) +
            (context.scheme == ColorScheme::dark ? u"-dark"_qs : u"-light"_qs) + u"/Plugins"_qs;
        parts.services.shortcuts = std::make_shared<GlobalShortcutRegistry>(parts.services.settings);
        parts.services.launchAtLogin = std::make_shared<LaunchAtLogin>(
            context.scratchFolder + u"/autostart"_qs, QStringList(), u"/usr/bin/tavrine"_qs);
        if (setup.stored)
            setup.stored(*parts.services.settings);
        model_ = makePageModel(parts);
        if (setup.library != SettingsLibrary::none) {
            importLibrary(*model_, *parts.choosers,
                          libraryCopy(context, name, setup.library == SettingsLibrary::withIssues));
            model_->search().updateQuery(u"docker"_qs);
            settle(*model_);
        }
        // As the application builds it: with its Plugins page.
        view_ = std::make_unique<SettingsView>(*model_, [this] {
            return new PluginSettingsView(model_->plugins(), std::make_shared<DesktopFileManager>());
        });
        view_->scope()->setInheritedColorScheme(context.scheme);
        showPage(this, view_.get(), size);
        view_->selectPage(setup.page);
        if (setup.prepare)
            setup.prepare(*view_, *model_);
        settle(*model_);
    }
    ~SettingsGalleryPage() override {
        view_.reset();
        settle(*model_);
    }

private:
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<SettingsView> view_;
};

void registerPage(const QString& name, QSize size, Setup setup) {
    Registration(
        name, size,
        [name, size, setup](const GalleryContext& context) {
            return new SettingsGalleryPage(context, name, size, setup);
        },
        false);
}

// Tall enough to show a whole page without scrolling.
const QSize wholePage(640, 1060);

const bool settingsViewsRegistered = [] {
    registerPage(u"settings-window"_qs, QSize(640, 780), {});
    registerPage(u"settings-window-plugins"_qs, QSize(640, 780),
                 {SettingsLibrary::sample, SettingsPage::plugins});
    registerPage(u"settings-general"_qs, wholePage, {SettingsLibrary::withIssues});
    registerPage(u"settings-general-no-library"_qs, wholePage, {SettingsLibrary::none});
    registerPage(u"settings-appearance"_qs, wholePage, {SettingsLibrary::sample, SettingsPage::appearance});
    // Both badge sections open, with two saved identity badges, a form half filled in and one behaviour
    // badge edited.
    registerPage(
        u"settings-appearance-badges"_qs, QSize(640, 2350),
        {SettingsLibrary::sample, SettingsPage::appearance, [](SettingsView& view, AppModel& model) {
             model.appearance().addIdentityBadge(
                 {{}, u"Kubernetes"_qs, u"cube"_qs, std::nullopt, u"blue"_qs});
             model.appearance().addIdentityBadge({{}, u"AWS"_qs, u"cloud"_qs, std::nullopt, u"orange"_qs});
             SettingsViewState& state = view.mutableState();
             state.identityLabel = u"Vendor"_qs;
             state.identityIcon = u"server.rack"_qs;
             state.identityColor = u"purple"_qs;
             model.appearance().updateTypeBadgeDefault({u"Defect"_qs, u"flame"_qs, u"red"_qs, std::nullopt},
                                                       TavrineItemType::bug);
             auto* page = static_cast<AppearancePage*>(view.page(SettingsPage::appearance));
             page->identitySection()->header()->click();
             page->behaviourSection()->header()->click();
             page->identityEditor()->refresh();
         }});
    // The stored identity badges cannot be read: the page says so and offers a new list.
    registerPage(u"settings-appearance-badges-unreadable"_qs, QSize(640, 1500),
                 {SettingsLibrary::sample, SettingsPage::appearance,
                  [](SettingsView& view, AppModel&) {
                      view.mutableState().identityLabel = u"Vendor"_qs;
                      auto* page = static_cast<AppearancePage*>(view.page(SettingsPage::appearance));
                      page->identitySection()->header()->click();
                      page->identityEditor()->refresh();
                  },
                  [](QSettings& settings) {
                      settings.setValue(IdentityBadgeSettingsStore::key, QByteArray("{\"id\":\"A\"}"));
                  }});
    return true;
}();

} // namespace

GALLERY_VIEW(settings_legal_sheet, 620 + 32, 560 + 32) {
    return new LegalDocumentView(LegalDocument::privacyPolicy);
}

} // namespace tavrine::gallery
