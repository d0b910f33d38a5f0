/*
 * Builds sample entries and runs a search panel on an app model for the widget tests. The entry
 * makers share one base that derives id, paths and topic from name and folder, then add their own
 * fields. The harness fills the store, creates the model and then the panel, and waits for idle.
 * Key input goes through that same wait, so a test can read the rows right after it. Teardown
 * drops the panel before the model it refers to.
 */
#include "PanelTestSupport.h"

#include "ui/panel/ResultsList.h"

#include <QTest>

namespace tavrine::testing {

namespace {

// "Show disk usage" in "Commands" gives the id "id-show-disk-usage" and the path
// "Commands/show-disk-usage.md". The folder is not part of the id, so entries used together need
// names that differ in more than case or dashes.
TavrineItem baseItem(TavrineItemType type, const QString& name, const QString& folder) {
    TavrineItem item;
    // replace() changes a string in place, hence the copy of the name.
    item.id = u"id-"_qs + QString(name).replace(u' ', u'-').toLower();
    item.schema = u"tavrine/v1"_qs;
    item.type = type;
    item.name = name;
    item.relativePath = folder + u'/' + QString(name).replace(u' ', u'-').toLower() + u".md"_qs;
    item.sourcePath = u"/library/"_qs + item.relativePath;
    item.topics = {folder};
    return item;
}

} // namespace

TavrineItem commandItem(const QString& name, const QString& command, const QStringList& tags) {
    TavrineItem item = baseItem(TavrineItemType::command, name, u"Commands"_qs);
    item.command = command;
    item.tags = tags;
    return item;
}

TavrineItem groupItem(const QString& name, const std::vector<std::pair<QString, QString>>& variants) {
    TavrineItem item = baseItem(TavrineItemType::commandGroup, name, u"Groups"_qs);
    int index = 0;
    for (const auto& [variantName, command] : variants) {
        TavrineCommand variant;
        // Counts from v1 in each group, so variant ids repeat between groups.
        variant.id = u"v"_qs + QString::number(++index);
        variant.name = variantName;
        variant.command = command;
        item.commands.push_back(variant);
    }
    return item;
}

TavrineItem bugItem(const QString& name, const QString& bugID, const QString& workaround) {
    TavrineItem item = baseItem(TavrineItemType::bug, name, u"Bugs"_qs);
    item.bugID = bugID;
    item.workaround = workaround;
    item.description = u"Seen after the upgrade."_qs;
    return item;
}

TavrineItem scriptItem(const QString& name, const QString& language, const QString& description) {
    TavrineItem item = baseItem(TavrineItemType::script, name, u"Scripts"_qs);
    item.scriptLanguage = language;
    item.description = description;
    item.script = u"echo hello"_qs;
    return item;
}

TavrineItem noteItem(const QString& name, const QString& notes, const QString& description) {
    TavrineItem item = baseItem(TavrineItemType::note, name, u"Notes"_qs);
    item.notes = notes;
    item.description = description;
    return item;
}

PanelHarness::PanelHarness(PanelOptions options)
    : settings_(testSettings(folder_.path(), options.theme))
    , store_(NativeSearchStore::inMemory()) {
    AppearanceSettingsStore::saveFont(options.font, *settings_);
    // The store is filled before the model exists, so its first search already finds the entries.
    store_->replaceAll(options.items);
    const AppModelOptions modelOptions = testModelOptions(store_);
    AppServices services;
    services.settings = settings_;
    services.clipboard = clipboard_;
    services.choosers = choosers_;
    services.windows = windows_;
    AppModel::Creation creation = AppModel::create(modelOptions, services);
    model_ = std::move(creation.model);
    // The callback counts closes through this, so it is valid only as long as the harness.
    panel_ = std::make_unique<SearchPanelView>(
        *model_, [this] { ++closes_; }, std::move(options.overlays));
    panel_->resize(760, 520);
    if (options.show) {
        panel_->show();
        // Focus needs an active window; without one, type() and press() fall back to the panel
        // itself.
        QApplication::setActiveWindow(panel_.get());
    }
    settle();
}

PanelHarness::~PanelHarness() {
    // The panel holds a reference to the model and must go first. The model then gets up to two
    // seconds to finish its work.
    panel_.reset();
    waitUntil([this] { return model_->isIdle(); }, 2000);
    model_.reset();
}

// Returns false on a timeout, though events are still processed then; type() and press() drop that
// result.
bool PanelHarness::settle(int timeoutMilliseconds) const {
    const bool idle = waitUntil([this] { return model_->isIdle(); }, timeoutMilliseconds);
    // The panel shows a model change on its next turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return idle;
}

void PanelHarness::type(const QString& text) const {
    // Each key goes where the focus is at that moment: an "@" moves it into the draft pill.
    for (const QChar character : text) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : panel_.get();
        // toLatin1() yields 0 for a character outside Latin-1, so the text must stay within it.
        QTest::keyClick(target, character.toLatin1());
        QCoreApplication::processEvents();
    }
    settle();
}

void PanelHarness::press(int key, Qt::KeyboardModifiers modifiers) const {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : panel_.get();
    QTest::keyClick(target, Qt::Key(key), modifiers);
    settle();
}

} // namespace tavrine::testing
