/*
 * Takes a gallery page's live model from its setup to a drawn, typed-into panel. The setup's
 * settings and ports go into the model, a folder may be imported into it, and the panel is then
 * shown over it and sent key events. Work is finished by turning the event loop here, so making,
 * importing and showing each end in settle before the caller goes on.
 */
#include "GalleryModel.h"

#include "core/search/NativeSearchStore.h"
#include "model/PluginManager.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QThread>
#include <QVBoxLayout>

namespace tavrine::gallery {

PageModelSetup pageModelSetup(const GalleryContext& context, const QString& page, bool panelShown) {
    PageModelSetup setup;
    setup.choosers = std::make_shared<FolderChooser>();
    setup.options.store = NativeSearchStore::inMemory();
    setup.options.registerShortcuts = false;
    setup.options.searchDebounce = std::chrono::milliseconds(1);
    setup.services.settings = pageSettings(context, page);
    setup.services.clipboard = std::make_shared<NoClipboard>();
    // The setup and the services share one chooser, so a folder set through the setup later is the
    // one the model is given.
    setup.services.choosers = setup.choosers;
    setup.services.windows = std::make_shared<GalleryWindows>(panelShown);
    return setup;
}

std::unique_ptr<AppModel> makePageModel(const PageModelSetup& setup) {
    std::unique_ptr<AppModel> model = AppModel::create(setup.options, setup.services).model;
    settle(*model);
    return model;
}

void importLibrary(AppModel& model, FolderChooser& choosers, const QString& folder) {
    // Must come before chooseImportRoot, which gets this value as the chooser's answer.
    choosers.folder = folder;
    model.library().chooseImportRoot();
    settle(model);
}

bool settle(AppModel& model, int atLeastMilliseconds) {
    QElapsedTimer clock;
    clock.start();
    // Being idle is not enough: with the default 60, a model idle after 5 ms is still pumped until
    // 60 ms have passed.
    while (!model.isIdle() || model.plugins().pluginManager().hasRunningCommands() ||
           clock.elapsed() < atLeastMilliseconds) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
}

void typeIntoFocus(QWidget* window, const QString& text) {
    for (const QChar character : text) {
        // Looked up anew for each character, since handling the one before may move the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }
}

void copySampleLibrary(const QString& target) {
    QDir(target).removeRecursively();
    const QString source = QStringLiteral(TAVRINE_SAMPLE_LIBRARY);
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString destination = target + u'/' + QDir(source).relativeFilePath(file);
        QDir().mkpath(QFileInfo(destination).path());
        QFile::copy(file, destination);
    }
    // Needed when the source holds no files, as the loop then creates no folder.
    QDir().mkpath(target);
}

void showPage(QWidget* page, QWidget* content, QSize size) {
    // The page must not have a layout yet, so call this once per page.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    page->resize(size);
    page->show();
    // Qt reports a focus widget only within the active window; typeIntoFocus relies on it.
    QApplication::setActiveWindow(page);
}

void showPanel(QWidget* page, AppModel& model, const GalleryContext& context, const QString& typed,
               PanelOverlayFactories overlays) {
    auto* panel = new SearchPanelView(
        model, [] {}, std::move(overlays), page);
    ThemeScope::attach(panel)->setInheritedColorScheme(context.scheme);
    // The app's panel is 760 wide whatever frame the gallery gives the page: rows lay out, elide and
    // wrap as they do there.
    panel->setFixedSize(panelSize);
    showPage(page, panel, panelSize);
    // The frame may be larger than the panel's fixed size; this keeps the panel in the middle.
    page->layout()->setAlignment(panel, Qt::AlignCenter);
    settle(model);
    typeIntoFocus(page, typed);
    settle(model);
}

} // namespace tavrine::gallery
