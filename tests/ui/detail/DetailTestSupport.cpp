/*
 * Shows a single entry in a detail overlay over an app model, with a clipboard, a store and a
 * clock that tests can read. A DetailHarness makes the entry the model's open detail result,
 * builds the overlay as a child of a host widget and settles, so a test starts with the overlay on
 * screen. Uses of an entry are counted under a lock by CountingStore, and delayed calls wait in
 * ManualFeedbackClock until a test advances it. Teardown runs the other way: the host and its
 * overlay go before the model they refer to.
 */
#include "DetailTestSupport.h"

#include "ui/theme/MotionSettings.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextLayout>

namespace tavrine::testing {

// Binary search for the first block without lines, which requires blocks to be laid out from the
// front. With 8 blocks and 5 laid out it tries 4, 6 and 5 and returns the position of block 5.
int laidOutTo(const QTextDocument& document) {
    int low = 0;
    int high = document.blockCount();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (document.findBlockByNumber(middle).layout()->lineCount() > 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low == document.blockCount() ? document.characterCount()
                                        : document.findBlockByNumber(low).position();
}

void ManualFeedbackClock::callAfter(Time delay, QObject* context, std::function<void()> fire) {
    pending_.emplace(now_ + delay, Pending{now_ + delay, context, std::move(fire)});
}

void ManualFeedbackClock::advance(Time by) {
    const Time until = now_ + by;
    while (!pending_.empty() && pending_.begin()->first <= until) {
        // Taken out of the queue before it fires, because the call may queue another. One that
        // falls due within the same advance still runs, counted from the due time set below.
        Pending due = std::move(pending_.begin()->second);
        pending_.erase(pending_.begin());
        now_ = due.at;
        // A call whose view is gone is dropped, as Qt drops a timer's call on a destroyed context.
        if (due.context)
            due.fire();
        else
            ++dropped_;
    }
    now_ = until;
}

CountingStore::CountingStore()
    : store_(NativeSearchStore::inMemory()) {}

void CountingStore::recordCopy(const QString& itemID) {
    // The inner store records first, so whoever sees the new count knows that this call has
    // returned.
    store_->recordCopy(itemID);
    std::lock_guard lock(mutex_);
    ++copies_[itemID];
}

int CountingStore::copies(const QString& itemID) const {
    std::lock_guard lock(mutex_);
    const auto found = copies_.find(itemID);
    return found == copies_.end() ? 0 : found->second;
}

namespace {

TavrineItem baseItem(TavrineItemType type, const QString& name, const QStringList& topics) {
    TavrineItem item;
    // "Flush DNS" becomes "id-flush-dns". The copy is needed because replace changes the string in
    // place.
    item.id = u"id-"_qs + QString(name).replace(u' ', u'-').toLower();
    item.schema = u"tavrine/v1"_qs;
    item.type = type;
    item.name = name;
    item.topics = topics;
    item.relativePath = topics.join(u'/') + u'/' + QString(name).replace(u' ', u'-').toLower() + u".md"_qs;
    item.sourcePath = u"/library/"_qs + item.relativePath;
    return item;
}

} // namespace

TavrineItem fullCommand() {
    TavrineItem item = baseItem(TavrineItemType::command, u"Flush DNS"_qs, {u"Networking"_qs, u"DNS"_qs});
    item.description = u"Clears the resolver's cache."_qs;
    item.command = u"resolvectl flush-caches"_qs;
    item.expectedOutput = u"(nothing)"_qs;
    item.tags = {u"dns"_qs, u"macos"_qs};
    item.notes = u"Run after editing /etc/hosts."_qs;
    return item;
}

TavrineItem fullGroup(int variants) {
    TavrineItem item = baseItem(TavrineItemType::commandGroup, u"Tar archives"_qs, {u"Files"_qs});
    item.description = u"Pack and unpack."_qs;
    for (int i = 1; i <= variants; ++i) {
        TavrineCommand variant;
        variant.id = u"V"_qs + QString::number(i);
        variant.name = u"Variant "_qs + QString::number(i);
        variant.command = u"tar -czf backup-"_qs + QString::number(i) + u".tgz folder/"_qs;
        // Only the first variant has an output, so a group of any size shows one code block.
        if (i == 1)
            variant.expectedOutput = u"backup-1.tgz"_qs;
        item.commands.push_back(variant);
    }
    return item;
}

TavrineItem fullBug() {
    TavrineItem item = baseItem(TavrineItemType::bug, u"No space left"_qs, {u"Docker"_qs});
    item.bugID = u"INFRA-311"_qs;
    item.description = u"Builds stop at a COPY step."_qs;
    item.workaround = u"docker builder prune"_qs;
    item.resolution = u"Nightly pruning."_qs;
    item.notes = u"The cache lives on the root volume."_qs;
    return item;
}

TavrineItem fullScript() {
    TavrineItem item = baseItem(TavrineItemType::script, u"Wait for port"_qs, {u"Networking"_qs});
    item.description = u"Polls until a port opens."_qs;
    item.scriptLanguage = u"bash"_qs;
    item.script = u"#!/usr/bin/env bash\nwhile ! nc -z \"$1\" \"$2\"; do sleep 1; done\n"_qs;
    item.notes = u"Needs netcat."_qs;
    return item;
}

TavrineItem fullNote() {
    TavrineItem item = baseItem(TavrineItemType::note, u"Vacuum habits"_qs, {u"Postgres"_qs});
    item.description = u"When autovacuum falls behind."_qs;
    item.notes = u"# Signs\n\nDead tuples keep growing.\n"_qs;
    return item;
}

SearchResult resultOf(const TavrineItem& item, SearchField field, const QString& text) {
    SearchResult result;
    result.id = item.id;
    result.item = item;
    // Without a text there is no match and the field is ignored.
    if (!text.isEmpty())
        result.matches.push_back(SearchMatch(field, std::nullopt, text, {{0, text.size()}}));
    return result;
}

DetailHarness::DetailHarness(const SearchResult& result, AppThemePreset theme, QSize size)
    : settings_(testSettings(folder_.path(), theme)) {
    // Transitions are instant: a test reads the overlay as it stands.
    MotionSettings::setReduceMotion(true);
    store_->replaceAll({result.item});
    AppModelOptions options = testModelOptions(store_);
    options.loadOnStart = false;
    AppServices services;
    services.settings = settings_;
    services.clipboard = clipboard_;
    services.choosers = std::make_shared<FakeChoosers>();
    services.windows = std::make_shared<ShownWindows>();
    model_ = AppModel::create(options, services).model;
    model_->search().setDetailResult(result);

    host_ = std::make_unique<QWidget>();
    // The theme is set before the overlay is built inside the host.
    ThemeScope::attach(host_.get())->setPreset(theme);
    host_->resize(size);
    DetailOverlayOptions overlayOptions;
    overlayOptions.clock = &clock_;
    overlayOptions.openLink = [this](const QUrl& url) { opened_.push_back(url); };
    overlay_ = new DetailOverlay(model_->search(), model_->appearance(), result, overlayOptions, host_.get());
    overlay_->setGeometry(host_->rect());
    host_->show();
    // Without an active window QApplication::focusWidget() would be null and the key tests would
    // have no target.
    QApplication::setActiveWindow(host_.get());
    settle();
}

DetailHarness::~DetailHarness() {
    // The overlay uses the model's search and appearance, so it goes first.
    host_.reset();
    waitUntil([this] { return model_->isIdle(); }, 2000);
    model_.reset();
}

void DetailHarness::settle() const {
    waitUntil([this] { return model_->isIdle(); }, 5000);
    // Handling one event can post others, such as a layout after a resize, hence several rounds.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace tavrine::testing
