// AppModel: creating entries and identity-badge images in the library folder.

#include "model/AppModel.h"

#include "core/Error.h"
#include "core/appearance/ResolvedBadgeStack.h"
#include "core/library/TavrineError.h"
#include "core/text/Uuid.h"
#include "model/StatusTexts.h"
#include "model/creator/CreatorFooterState.h"
#include "model/library/LibraryFingerprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrine {
namespace {

// The folder of the library that holds uploaded identity-badge images.
const QString identityBadgeFolder = u"assets/identity-badges"_qs;

} // namespace

QFuture<void> AppModel::saveCreatedEntry(const TavrineEntryDraft& draft) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    run(saveCreatedEntryTask(draft, promise));
    return future;
}

async::Task<> AppModel::saveCreatedEntryTask(TavrineEntryDraft draft,
                                             std::shared_ptr<QPromise<void>> promise) {
    struct Written {
        QString path;
        TavrineItem item;
        QString fingerprintBefore;  // the library before the entry was written
        QString fingerprintAfter;   // and with the entry
        std::int64_t revision = -1; // of the store's entries with it
    };
    Written written;
    QString root;
    try {
        if (!importRootURL_)
            throw TavrineError::database(
                u"Choose an import directory in Settings before creating entries."_qs);
        root = *importRootURL_;
        ++savingEntries_;
        auto writing = offThread([library = library_, store = store_, draft, root] {
            QString before = libraryFingerprint(root);
            const QString path = library->write(draft, root);
            try {
                TavrineItem item = library->parse(path, root);
                store->upsert(item);
                const std::optional<QString> line = fingerprintLineOf(path);
                QString after = line ? fingerprintWithLine(before, path, *line) : before;
                const std::int64_t revision = store->entriesRevision();
                return Written{path, std::move(item), std::move(before), std::move(after), revision};
            } catch (...) {
                // An entry that cannot be read back or indexed is not left behind.
                QFile::remove(path);
                throw;
            }
        });
        written = co_await writing;
    } catch (const std::exception&) {
        if (!root.isEmpty())
            --savingEntries_;
        promise->setException(std::current_exception());
        promise->finish();
        co_return;
    }

    // The entry is written and indexed. What fails from here on is reported in the status line and the
    // save still succeeds: reported as failed, it would be saved a second time.
    std::optional<QString> refreshFailure;
    try {
        auto counting = offThread([store = store_] { return store->countItems(); });
        setItemCount(co_await counting);
    } catch (const std::exception& error) {
        refreshFailure = status::describe(error);
    }
    auto suggestions = refreshFilterSuggestions();
    co_await suggestions;
    // The index now holds the library as it was plus the new entry, if it held the library before. A
    // change made elsewhere meanwhile is left for the watch to import.
    if (written.fingerprintBefore == lastFingerprint_)
        lastFingerprint_ = written.fingerprintAfter;
    else
        importBaseValid_ = false;

    ImportSummary summary;
    summary.importedCount = itemCount_;
    const QString writtenPath = QDir::cleanPath(written.path);
    for (const ImportIssue& issue : importSummary_.issues) {
        if (QDir::cleanPath(issue.path) != writtenPath)
            summary.issues.push_back(issue);
    }
    setImportSummary(std::move(summary));
    // The next start imports only what changes after this entry, unless an import or another entry
    // under way makes this one's view of the library incomplete.
    if (importBaseValid_ && importedRoot_ == root && !isRescanning_ && !clearingIndex_ &&
        savingEntries_ == 1) {
        auto saving = saveImportBase(written.revision);
        co_await saving;
    }

    const QString shown = written.item.bugID && !written.item.bugID->isEmpty() ? *written.item.bugID
                                                                               : written.item.name.toString();
    advanceSearchGeneration();
    setQuery(shown);
    const qint64 generation = searchGeneration_;
    try {
        auto search = scopedSearch(shown);
        std::vector<SearchResult> results = co_await search;
        if (generation == searchGeneration_ && shown == query_) {
            setResults(std::move(results), shown);
            setIsSearching(false);
        }
    } catch (const std::exception& error) {
        if (!refreshFailure)
            refreshFailure = status::describe(error);
    }

    QString statusText = status::created(written.item.name);
    if (refreshFailure)
        statusText += u". "_qs + status::searchFailed(*refreshFailure);
    setStatusText(statusText);
    setCreatorIsOpen(false);
    bumpSearchFocusTick();

    if (pluginManager_->engineEnabled()) {
        const Timestamp now = clock_->now();
        PluginEventContext context;
        context.id = newUuidText();
        context.origin = u"user"_qs;
        context.occurredAt = now;
        context.libraryFingerprint = lastFingerprint_;
        context.changedPaths = {written.item.relativePath};
        try {
            pluginManager_->emitAutomations(PluginTriggerEvent::libraryChanged, context, root, now,
                                            clock_->calendar());
        } catch (const std::exception& error) {
            pluginManager_->setLastError(u"The entry was created, but automations could not be queued: "_qs +
                                         status::describe(error));
        }
    }
    --savingEntries_;
    promise->finish();
}

void AppModel::reportCreationFailure(const QString& description) {
    setStatusText(creationFailedStatus(description));
}

std::optional<QString> AppModel::chooseIdentityBadgeImage() {
    if (!importRootURL_)
        throw TavrineError::database(u"Choose a library before uploading a badge image."_qs);
    const std::optional<QString> chosen = choosers_->chooseFile(u"Choose Badge Image"_qs, u"Use Image"_qs);
    if (!chosen)
        return std::nullopt;
    const QString extension = QFileInfo(*chosen).suffix().toLower();
    if (!ResolvedBadgeStack::supportedImageExtensions().contains(extension))
        throw TavrineError::database(u"Choose a PNG, JPEG, SVG, TIFF, HEIC or WebP image."_qs);
    const QString folder = *importRootURL_ + u'/' + identityBadgeFolder;
    if (!QDir().mkpath(folder))
        throw IoError(u"Could not create the folder "_qs + folder + u"."_qs);
    const QString name = u"badge-"_qs + newUuidText().toLower() + u'.' + extension;
    const QString destination = folder + u'/' + name;
    if (!QFile::copy(*chosen, destination))
        throw IoError(u"Could not copy "_qs + *chosen + u" to "_qs + destination + u"."_qs);
    return identityBadgeFolder + u'/' + name;
}

std::optional<QString> AppModel::identityBadgeImageURL(const IdentityBadgePreset& badge) const {
    // Settings can be synced or edited by hand; what they name is followed only to an image inside the
    // library, as entries' own images are.
    if (!importRootURL_ || !badge.imageIcon)
        return std::nullopt;
    return libraryImagePath(*importRootURL_, *badge.imageIcon);
}

} // namespace tavrine
