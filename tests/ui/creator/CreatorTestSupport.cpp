/*
 * Builds a live creator around a real app model and drives it with synthetic mouse and key events.
 * The constructor wires fakes and the gated library into the model, optionally gives it an import
 * folder, then shows the creator alone or through the panel. The input helpers process pending
 * events before returning, so a test can look at the widgets straight away. Work in the model may
 * outlast them, and settle() waits for that.
 */
#include "CreatorTestSupport.h"

#include "ui/detail/DetailOverlay.h"
#include "ui/kit/SymbolButton.h"
#include "ui/panel/SearchHeader.h"
#include "ui/panel/SearchPanelView.h"
#include "ui/theme/MotionSettings.h"
#include "ui/theme/ThemeScope.h"

#include <QDir>

namespace tavrine::testing {

// folder_ is declared before settings_, so the temporary path exists by the time the settings are
// made from it.
CreatorHarness::CreatorHarness(CreatorOptions options)
    : settings_(testSettings(folder_.path(), options.theme))
    , inPanel_(options.inPanel) {
    // Entrances and exits are pictures over the widgets; the tests look at the widgets.
    MotionSettings::setReduceMotion(true);
    QDir().mkpath(libraryFolder());
    const AppModelOptions modelOptions = testModelOptions(NativeSearchStore::inMemory());
    AppServices services;
    services.settings = settings_;
    services.library = library_;
    services.clipboard = std::make_shared<FakeClipboard>();
    services.choosers = choosers_;
    services.windows = windows_;
    model_ = AppModel::create(modelOptions, services).model;
    settle();
    for (const IdentityBadgePreset& badge : options.badges)
        model_->appearance().addIdentityBadge(badge);
    if (options.library) {
        // The fake chooser needs its answer before chooseImportRoot() asks for a folder.
        choosers_->folder = libraryFolder();
        model_->library().chooseImportRoot();
        settle();
    }
    if (options.inPanel) {
        host_ = std::make_unique<SearchPanelView>(
            *model_, [] {}, PanelOverlayFactories{makeDetailOverlay, makeCreatorOverlay});
    } else {
        host_ = std::make_unique<QWidget>();
        ThemeScope::attach(host_.get())->setPreset(options.theme);
        model_->search().setCreatorIsOpen(true);
        AppModel* model = model_.get();
        // The host is the overlay's parent and deletes it; standalone_ is a QPointer, so it turns
        // null then instead of dangling.
        standalone_ = new CreatorOverlay(
            model->search(), model->library(), model->appearance(), [model] { model->showSettings(); },
            host_.get());
        standalone_->setGeometry(0, 0, 744, 504);
    }
    // The standalone host is given no layout here, so its size repeats the overlay's 744 by 504.
    host_->resize(inPanel_ ? QSize(760, 520) : QSize(744, 504));
    host_->show();
    QApplication::setActiveWindow(host_.get());
    settle();
    if (inPanel_)
        openFromPanel();
}

CreatorHarness::~CreatorHarness() {
    // The failure is cleared before the gate opens, so a write still held goes through instead of
    // throwing. Without the release that write would wait forever and the model could not become
    // idle.
    library_->failWith(std::nullopt);
    library_->release();
    waitUntil([this] { return model_->isIdle(); }, 5000);
    // The views hold references into the model, so they go first.
    host_.reset();
    QCoreApplication::processEvents();
    model_.reset();
}

CreatorOverlay* CreatorHarness::overlay() const {
    if (!inPanel_)
        return standalone_;
    // Looked up afresh on each call, since the panel can close one creator and open another; null
    // when there is none.
    return static_cast<SearchPanelView*>(host_.get())->findChild<CreatorOverlay*>();
}

CreatorOverlay* CreatorHarness::openFromPanel() const {
    auto* panel = static_cast<SearchPanelView*>(host_.get());
    QTest::mouseClick(panel->header()->createButton(), Qt::LeftButton);
    // Only the views: a save may still be under way in the model.
    waitUntil([this] { return overlay() != nullptr; }, 2000);
    QCoreApplication::processEvents();
    return overlay();
}

CreatorEditor* CreatorHarness::editor(const QString& title) const {
    // Several editors can share a title, so the first visible one is taken. A creator must be
    // open.
    for (CreatorEditor* candidate : overlay()->findChildren<CreatorEditor*>(u"editor:"_qs + title)) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

void CreatorHarness::typeInto(CreatorField* target, const QString& text) const {
    target->lineEdit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(target->lineEdit(), text);
    QCoreApplication::processEvents();
}

void CreatorHarness::typeInto(CreatorEditor* target, const QString& text) const {
    target->textEdit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(target->textEdit(), text);
    QCoreApplication::processEvents();
}

void CreatorHarness::click(QWidget* target) const {
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QCoreApplication::processEvents();
    // Widgets the click removed go now, as they would when the event loop next turns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void CreatorHarness::chooseType(TavrineItemType type) const {
    click(overlay()->typePicker()->card(type));
}

void CreatorHarness::press(int key, Qt::KeyboardModifiers modifiers) const {
    // Keys go to the focused widget, as real typing would, or to the host when nothing has focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : host_.get();
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
}

bool CreatorHarness::settle(int timeoutMilliseconds) const {
    // On a timeout the events are still processed and false is returned.
    const bool idle = waitUntil([this] { return model_->isIdle(); }, timeoutMilliseconds);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return idle;
}

} // namespace tavrine::testing
