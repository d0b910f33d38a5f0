// The search panel over the sample library, in every theme: an empty query, a typed query with its
// matches marked, filter pills, the "@" draft with its suggestion menu open, and each empty state.

#include "Gallery.h"
#include "GalleryPorts.h"

#include "core/search/NativeSearchStore.h"
#include "model/AppModel.h"
#include "ui/panel/SearchPanelView.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>

namespace tavrine::gallery {
namespace {

// Copies the sample library into the scratch folder, optionally with a file that cannot be read.
QString sampleLibrary(const GalleryContext& context, bool withBrokenFile) {
    const QString target = context.scratchFolder + (withBrokenFile ? u"/library-broken"_qs : u"/library"_qs);
    if (QDir(target).exists())
        return target;
    const QString source = QStringLiteral(TAVRINE_SAMPLE_LIBRARY);
    QDir sourceDir(source);
    const QStringList files = [&] {
        QStringList found;
        std::function<void(const QString&)> walk = [&](const QString& folder) {
            const QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files))
                found.append(sourceDir.relativeFilePath(dir.filePath(name)));
            for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                walk(dir.filePath(name));
        };
        walk(source);
        return found;
    }();
    for (const QString& file : files) {
        const QString destination = target + u'/' + file;
        QDir().mkpath(QFileInfo(destination).path());
        QFile::copy(sourceDir.filePath(file), destination);
    }
    if (withBrokenFile) {
        QFile broken(target + u"/Notes/unfinished.md"_qs);
        if (broken.open(QIODevice::WriteOnly))
            broken.write("---\nschema: tavrine/v1\ntype: note\nname: [unclosed\n---\nBody.\n");
    }
    return target;
}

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

// Types as the keyboard would: each key to the widget that has the focus then.
void type(QWidget* window, const QString& text) {
    for (const QChar character : text) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }
}

enum class Library { none, sample, withIssue };

// Owns the model and the panel it shows; what the gallery places in its frame.
class PanelPage : public QWidget {
public:
    PanelPage(const GalleryContext& context, Library library, const QString& typed) {
        setAttribute(Qt::WA_DontShowOnScreen);
        auto settings = pageSettings(context, u"panel-"_qs);
        auto choosers = std::make_shared<FolderChooser>();
        AppModelOptions options;
        options.store = NativeSearchStore::inMemory();
        options.registerShortcuts = false;
        options.searchDebounce = std::chrono::milliseconds(1);
        AppServices services;
        services.settings = settings;
        services.clipboard = std::make_shared<NoClipboard>();
        services.choosers = choosers;
        services.windows = std::make_shared<GalleryWindows>(true);
        model_ = AppModel::create(options, services).model;
        settle(*model_);
        if (library != Library::none) {
            choosers->folder = sampleLibrary(context, library == Library::withIssue);
            model_->chooseImportRoot();
            settle(*model_);
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new SearchPanelView(
            *model_, [] {}, this);
        ThemeScope::attach(panel)->setInheritedColorScheme(context.scheme);
        layout->addWidget(panel);
        resize(760, 520);
        show();
        QApplication::setActiveWindow(this);
        settle(*model_);
        type(this, typed);
        settle(*model_);
    }

private:
    std::unique_ptr<AppModel> model_;
};

QWidget* page(const GalleryContext& context, Library library, const QString& typed) {
    return new PanelPage(context, library, typed);
}

const QSize panelPageSize(760 + 32, 520 + 32);

const Registration panelEmptyQuery(
    u"panelEmptyQuery"_qs, panelPageSize,
    [](const GalleryContext& c) { return page(c, Library::sample, {}); }, false);
const Registration panelTypedQuery(
    u"panelTypedQuery"_qs, panelPageSize,
    [](const GalleryContext& c) { return page(c, Library::sample, u"docker"_qs); }, false);
const Registration panelFilterPills(
    u"panelFilterPills"_qs, panelPageSize,
    [](const GalleryContext& c) { return page(c, Library::sample, u"@docker logs"_qs); }, false);
const Registration panelSuggestionMenu(
    u"panelSuggestionMenu"_qs, panelPageSize,
    [](const GalleryContext& c) { return page(c, Library::sample, u"@d"_qs); }, false);
const Registration panelNoLibrary(
    u"panelNoLibrary"_qs, panelPageSize, [](const GalleryContext& c) { return page(c, Library::none, {}); },
    false);
const Registration panelNoResults(
    u"panelNoResults"_qs, panelPageSize,
    [](const GalleryContext& c) { return page(c, Library::sample, u"zebra"_qs); }, false);
const Registration panelImportIssues(
    u"panelImportIssues"_qs, panelPageSize,
    [](const GalleryContext& c) { return page(c, Library::withIssue, u"zebra"_qs); }, false);

} // namespace
} // namespace tavrine::gallery
