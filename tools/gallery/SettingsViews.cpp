// The settings window in every theme: the General page with a library (and import issues), without
// one, and the window at its real size; the legal-document sheet; the Appearance page with its badge
// sections closed and open.

#include "Gallery.h"
#include "GalleryPorts.h"

#include "core/search/NativeSearchStore.h"
#include "model/AppModel.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/DisclosureRow.h"
#include "ui/settings/IdentityBadgeEditor.h"
#include "ui/settings/LegalDocumentView.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QThread>
#include <QVBoxLayout>

#include <functional>

namespace tavrine::gallery {
namespace {

bool settle(AppModel& model) {
    QElapsedTimer clock;
    clock.start();
    while (!model.isIdle() || clock.elapsed() < 60) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
}

enum class Library { none, sample, withIssues };

struct Setup {
    Library library = Library::sample;
    SettingsPage page = SettingsPage::general;
    std::function<void(SettingsView&, AppModel&)> prepare{};
};

// A copy of the sample library for each page (with two broken files where asked).
QString libraryCopy(const GalleryContext& context, const QString& name, bool issues) {
    const QString target = context.scratchFolder + u"/settings-"_qs + name;
    QDir(target).removeRecursively();
    const QString source = QStringLiteral(TAVRINE_SAMPLE_LIBRARY);
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString destination = target + u'/' + QDir(source).relativeFilePath(file);
        QDir().mkpath(QFileInfo(destination).path());
        QFile::copy(file, destination);
    }
    QDir().mkpath(target);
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
        auto settings = pageSettings(context, u"settings-"_qs + name);
        auto choosers = std::make_shared<FolderChooser>();
        AppModelOptions options;
        options.store = NativeSearchStore::inMemory();
        options.searchDebounce = std::chrono::milliseconds(1);
        AppServices services;
        services.settings = settings;
        services.clipboard = std::make_shared<NoClipboard>();
        services.choosers = choosers;
        services.windows = std::make_shared<GalleryWindows>(false);
        services.shortcuts = std::make_shared<GlobalShortcutRegistry>(settings);
        services.launchAtLogin = std::make_shared<LaunchAtLogin>(context.scratchFolder + u"/autostart"_qs,
                                                                 QStringList(), u"/usr/bin/tavrine"_qs);
        model_ = AppModel::create(options, services).model;
        settle(*model_);
        if (setup.library != Library::none) {
            choosers->folder = libraryCopy(context, name, setup.library == Library::withIssues);
            model_->chooseImportRoot();
            settle(*model_);
            model_->updateQuery(u"docker"_qs);
            settle(*model_);
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = std::make_unique<SettingsView>(*model_);
        view_->scope()->setInheritedColorScheme(context.scheme);
        layout->addWidget(view_.get());
        resize(size);
        show();
        QApplication::setActiveWindow(this);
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

const bool registered = [] {
    registerPage(u"settings-window"_qs, QSize(640, 780), {});
    registerPage(u"settings-general"_qs, wholePage, {Library::withIssues});
    registerPage(u"settings-general-no-library"_qs, wholePage, {Library::none});
    registerPage(u"settings-appearance"_qs, wholePage, {Library::sample, SettingsPage::appearance});
    // Both badge sections open, with two saved identity badges, a form half filled in and one behaviour
    // badge edited.
    registerPage(u"settings-appearance-badges"_qs, QSize(640, 2350),
                 {Library::sample, SettingsPage::appearance, [](SettingsView& view, AppModel& model) {
                      model.addIdentityBadge({{}, u"Kubernetes"_qs, u"cube"_qs, std::nullopt, u"blue"_qs});
                      model.addIdentityBadge({{}, u"AWS"_qs, u"cloud"_qs, std::nullopt, u"orange"_qs});
                      SettingsViewState& state = view.mutableState();
                      state.identityLabel = u"Vendor"_qs;
                      state.identityIcon = u"server.rack"_qs;
                      state.identityColor = u"purple"_qs;
                      model.updateTypeBadgeDefault({u"Defect"_qs, u"flame"_qs, u"red"_qs, std::nullopt},
                                                   TavrineItemType::bug);
                      auto* page = static_cast<AppearancePage*>(view.page(SettingsPage::appearance));
                      page->identitySection()->header()->click();
                      page->behaviourSection()->header()->click();
                      page->identityEditor()->refresh();
                  }});
    return true;
}();

} // namespace

GALLERY_VIEW(settings_legal_sheet, 620 + 32, 560 + 32) {
    return new LegalDocumentView(LegalDocument::privacyPolicy);
}

} // namespace tavrine::gallery
