#include "model/library/LibraryModel.h"

#include "core/Error.h"
#include "core/ProcessMemory.h"
#include "core/appearance/ResolvedBadgeStack.h"
#include "core/library/TavrineError.h"
#include "core/text/Uuid.h"
#include "model/ChooserStart.h"
#include "model/StatusTexts.h"
#include "model/creator/CreatorFooterState.h"
#include "model/library/LibraryChanges.h"
#include "model/library/LibraryFingerprint.h"
#include "model/plugins/PluginsModel.h"
#include "model/search/SearchSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrine {
namespace {

// The folder of the library that holds uploaded identity-badge images.
const QString identityBadgeFolder = u"assets/identity-badges"_qs;

} // namespace

LibraryModel::LibraryModel(Services services, async::Workers workers, LibraryWatch::Options watch,
                           QObject* parent)
    : QObject(parent)
    , store_(std::move(services.store))
    , library_(std::move(services.library))
    , choosers_(std::move(services.choosers))
    , search_(services.search)
    , plugins_(services.plugins)
    , bookmarkStore_(DirectoryBookmarkStore::importRootKey, std::move(services.settings))
    , workers_(workers) {
    watch_ = new LibraryWatch(
        &workers_.libraryPool, watch, [this](const LibraryWalk& walk) { return onLibraryWalked(walk); },
        this);
}

LibraryModel::~LibraryModel() {
    watch_->stop();
}

void LibraryModel::restoreFromBookmark() {
    if (const std::optional<QString> root = bookmarkStore_.resolve())
        setImportRootURL(root);
}

async::Task<> LibraryModel::countEntries() {
    auto counting = offThread([store = store_] { return store->countItems(); });
    setItemCount(co_await counting);
    if (!importRootURL_ && itemCount_ >= 1)
        emit statusReported(status::indexed(itemCount_));
}

void LibraryModel::chooseImportRoot() {
    const std::optional<QString> chosen = choosers_->chooseFolder(
        u"Choose Library"_qs, u"Import"_qs,
        chooserStartFolder(ChooserKind::library, {importRootURL_, std::nullopt, QDir::homePath()}));
    if (!chosen)
        return;
    try {
        bookmarkStore_.save(*chosen);
    } catch (const std::exception& error) {
        emit statusReported(status::couldNotSaveDirectoryPermission(status::describe(error)));
        return;
    }
    watch_->stop();
    setImportRootURL(QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath()));
    run(selectLibrary());
}

async::Task<> LibraryModel::selectLibrary() {
    auto rescan = performRescan(LibraryRescanReason::librarySelection());
    co_await rescan;
    startWatching();
}

void LibraryModel::rescan(const LibraryRescanReason& reason) {
    run(performRescan(reason));
}

LibraryModel::LibraryImport LibraryModel::importChangesIfFew(LibraryIO& library,
                                                             const std::shared_ptr<SearchEngine>& store,
                                                             const QString& root,
                                                             std::optional<LibraryWalk> walk,
                                                             const ImportBase& base) {
    LibraryImport done;
    if (base.stamps) {
        LibraryWalkOptions options;
        QByteArray stamps;
        options.stamps = &stamps;
        done.walk = walkLibrary(root, options);
        done.stamps = std::move(stamps);
    } else {
        done.walk = walk ? std::move(*walk) : walkLibrary(root);
    }
    done.walked = true;
    // A folder that cannot be listed, or a path that makes the lines ambiguous, is left to a whole import.
    if (done.walk.fingerprint.isEmpty() || done.walk.unlistedFolders > 0 || done.walk.separatorInPath)
        return done;
    std::optional<LibraryChanges> changes = libraryChanges(base.fingerprint, done.walk.fingerprint);
    // An edit that kept a file's time and size (a restored backup, a tool that sets the times back) shows
    // only in its stamp.
    if (changes && base.stamps &&
        !addRestampedFiles(*changes, *base.stamps, *done.stamps, done.walk.fingerprint))
        changes.reset();
    if (!changes || changes->size() > maxChangesImportedAlone)
        return done;
    done.summary = importChanges(library, store, root, *changes, base.summary);
    return done;
}

async::Task<> LibraryModel::performRescan(LibraryRescanReason reason) {
    // The walk that showed the change, when the watch asked for this rescan just now.
    std::optional<LibraryWalk> walked = std::exchange(watchWalk_, std::nullopt);
    if (!importRootURL_)
        co_return;
    if (isRescanning_ || isClearingIndex_) {
        pendingRescanReason_ = pendingRescanReason_ ? pendingRescanReason_->merging(reason) : reason;
        co_return;
    }
    const QString root = *importRootURL_;
    const QString previous = lastFingerprint_;
    setIsRescanning(true);
    // The status would otherwise tell of the last import, or of no library at all, until this one ends.
    if (reason.kind != LibraryRescanReason::Kind::filesystem &&
        reason.kind != LibraryRescanReason::Kind::plugin)
        emit statusReported(status::importing);
    bool imported = false;
    QString fingerprintBefore;
    try {
        LibraryImport done;
        // What the entries were imported from: this run's last import, or at start the last run's.
        std::optional<ImportBase> base;
        bool baseStored = false;
        if (reason.kind == LibraryRescanReason::Kind::filesystem && importBaseValid_ &&
            importedRoot_ == root) {
            base = ImportBase{root, previous, library_->parserVersion(), importSummary_, std::nullopt};
        } else if (reason.kind == LibraryRescanReason::Kind::initial && !importBaseValid_) {
            auto reading = storedImportBase(root);
            base = co_await reading;
            baseStored = base.has_value();
        }
        const bool fewChangesLikely = base && !base->fingerprint.isEmpty();
        importBaseValid_ = false; // until this import has succeeded
        if (fewChangesLikely) {
            auto changes = offThread([library = library_, store = store_, root, walked, base = *base] {
                LibraryImport changed = importChangesIfFew(*library, store, root, walked, base);
                if (changed.summary)
                    changed.revision = store->entriesRevision();
                return changed;
            });
            done = co_await changes;
        }
        const bool wholeImport = !done.summary;
        if (!done.summary) {
            // Taken before the import reads the files: a file changed while it runs then differs from the
            // fingerprint (and from its stamp), and the watch (or the next start) asks for it again.
            if (!done.stamps) {
                auto walk = offThread([root] {
                    LibraryImport stamped;
                    LibraryWalkOptions options;
                    QByteArray stamps;
                    options.stamps = &stamps;
                    stamped.walk = walkLibrary(root, options);
                    stamped.walked = true;
                    stamped.stamps = std::move(stamps);
                    return stamped;
                });
                done = co_await walk;
            }
            auto importing = offThread([library = library_, store = store_, root] {
                ImportSummary summary = library->importDirectory(root, store);
                return std::pair(std::move(summary), store->entriesRevision());
            });
            std::pair<ImportSummary, std::int64_t> whole = co_await importing;
            done.summary = std::move(whole.first);
            done.revision = whole.second;
        }
        imported = true;
        // The index holds this state now, whatever fails below.
        fingerprintBefore = done.walk.fingerprint;
        lastFingerprint_ = fingerprintBefore;
        importBaseValid_ = !done.walk.separatorInPath;
        importedRoot_ = root;
        setImportSummary(std::move(*done.summary));
        // A start on an unchanged library wrote nothing, and the stored base still holds.
        const bool baseHolds =
            baseStored && fingerprintBefore == base->fingerprint && done.stamps == base->stamps;
        if (importBaseValid_ && !baseHolds) {
            auto saving = saveImportBase(done.revision, std::move(done.stamps));
            co_await saving;
        }
        // Not kept through the searches below: the stamps of a large library are a megabyte or two.
        done.stamps.reset();
        base.reset();
        auto counting = offThread([store = store_] { return store->countItems(); });
        setItemCount(co_await counting);
        emit statusReported(
            status::indexed(itemCount_, static_cast<std::int64_t>(importSummary_.issues.size())));
        // The results before the suggestions, which read every entry.
        auto search = search_.searchCurrentQuery();
        co_await search;
        auto suggestions = search_.refreshFilterSuggestions();
        co_await suggestions;
        if (wholeImport) {
            // The search and the suggestions after a whole import free as much again as the import: given
            // back now, not when the panel next hides.
            auto releasing = offThread([] { ProcessMemory::releaseFreed(); });
            co_await releasing;
        }
    } catch (const std::exception& error) {
        emit statusReported(status::importFailed(status::describe(error)));
    }
    // A changed library is announced once it is indexed, even when the count or the search after the
    // import failed: the next rescan would find nothing new to announce.
    if (imported)
        announceLibraryChange(reason, previous, fingerprintBefore, root);
    setIsRescanning(false);
    finishLibraryWork();
}

async::Task<std::optional<ImportBase>> LibraryModel::storedImportBase(QString root) {
    auto reading =
        offThread([store = store_, root, parser = library_->parserVersion()]() -> std::optional<ImportBase> {
            try {
                std::optional<ImportBase> base = store->importBase();
                // The stored entries must be exactly what that import left: an entry written since from
                // a file it never saw would survive the file's removal. Without stamps, a file edited
                // without a change to its time or size would not be seen.
                if (!base || !base->stamps || base->root != root || base->parser != parser ||
                    !fingerprintNamesEntries(base->fingerprint, base->summary, store->sharedItems()))
                    return std::nullopt;
                return base;
            } catch (const std::exception&) {
                return std::nullopt; // then the library is imported whole
            }
        });
    co_return co_await reading;
}

async::Task<> LibraryModel::saveImportBase(std::int64_t revision, std::optional<QByteArray> stamps) {
    auto saving = offThread([store = store_, revision,
                             base = ImportBase{importedRoot_, lastFingerprint_, library_->parserVersion(),
                                               importSummary_, std::move(stamps)}] {
        try {
            store->saveImportBase(base, revision);
        } catch (const std::exception&) {
            // Unsaved, it costs the next start a whole import, nothing else.
        }
    });
    co_await saving;
}

void LibraryModel::announceLibraryChange(const LibraryRescanReason& reason,
                                         const QString& previousFingerprint, const QString& fingerprint,
                                         const QString& root) {
    const LibraryRescanReason combined =
        pendingRescanReason_ ? reason.merging(*pendingRescanReason_) : reason;
    if (!plugins_.pluginEngineEnabled() || fingerprint.isEmpty() || fingerprint == previousFingerprint)
        return;
    const std::optional<PluginEventContext> context =
        combined.eventContext(fingerprint, plugins_.clock().now());
    if (context)
        plugins_.announceLibraryChange(*context, root,
                                       u"The library was indexed, but automations could not be queued: "_qs);
}

void LibraryModel::finishLibraryWork() {
    if (pendingClear_) {
        // A clear asked for during the rescan goes first; a rescan asked for meanwhile waits for it.
        const bool reimport = *pendingClear_;
        pendingClear_.reset();
        run(clearIndexTask(reimport));
        return;
    }
    if (pendingRescanReason_) {
        const LibraryRescanReason reason = *pendingRescanReason_;
        pendingRescanReason_.reset();
        rescan(reason);
    }
}

void LibraryModel::startWatching() {
    if (importRootURL_)
        watch_->start(*importRootURL_);
    else
        watch_->stop();
}

bool LibraryModel::onLibraryWalked(const LibraryWalk& walk) {
    if (!importRootURL_ || *importRootURL_ != watch_->rootPath())
        return true;
    if (savingEntries_ > 0)
        return false; // look again once the entry's save has taken its file in
    // A plugin writing the library: its run's own rescan names it as the cause. Announced from here,
    // as nobody's change, its writes would arm its own automations, with no depth to end the chain.
    if (plugins_.pluginManager().isWritingLibrary())
        return false;
    if (walk.fingerprint.isEmpty() || walk.fingerprint == lastFingerprint_)
        return true;
    // A rescan that starts now begins from this walk: it was taken before the import reads the files.
    watchWalk_ = walk;
    rescan(LibraryRescanReason::filesystem());
    watchWalk_.reset();
    return false;
}

void LibraryModel::clearIndex(bool reimport) {
    run(clearIndexTask(reimport));
}

async::Task<> LibraryModel::clearIndexTask(bool reimport) {
    if (isRescanning_ || isClearingIndex_) {
        // An import under way would refill the index after the clear: the clear waits for it.
        pendingClear_ = pendingClear_.value_or(false) || reimport;
        co_return;
    }
    setIsClearingIndex(true);
    importBaseValid_ = false;
    try {
        auto emptying = offThread([store = store_] { store->replaceAll({}); });
        co_await emptying;
        setItemCount(0);
        setImportSummary({});
        search_.clearFilterSuggestions();
        auto search = search_.searchCurrentQuery();
        co_await search;
    } catch (const std::exception& error) {
        emit statusReported(status::couldNotClearIndex(status::describe(error)));
        setIsClearingIndex(false);
        finishLibraryWork();
        co_return;
    }
    setIsClearingIndex(false);
    if (reimport) {
        auto rescan = performRescan(LibraryRescanReason::manual());
        co_await rescan;
    } else {
        emit statusReported(importRootURL_ ? status::indexClearedRescanToReimport : status::indexCleared);
        finishLibraryWork();
    }
}

// Entries and identity-badge images.

QFuture<void> LibraryModel::saveCreatedEntry(const TavrineEntryDraft& draft) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    savingSessions_.append(creatorSession_);
    entrySaveError_.reset();
    emit entrySaveChanged();
    run(saveCreatedEntryTask(draft, promise, creatorSession_));
    return future;
}

async::Task<> LibraryModel::saveCreatedEntryTask(TavrineEntryDraft draft,
                                                 std::shared_ptr<QPromise<void>> promise, qint64 session) {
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
    } catch (const std::exception& error) {
        if (!root.isEmpty())
            --savingEntries_;
        publishSaveFailure(session, status::describe(error));
        finishSave(session);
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
    auto suggestions = search_.refreshFilterSuggestions();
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
    if (importBaseValid_ && importedRoot_ == root && !isRescanning_ && !isClearingIndex_ &&
        savingEntries_ == 1) {
        auto saving = saveImportBase(written.revision);
        co_await saving;
    }

    const QString shown = written.item.bugID && !written.item.bugID->isEmpty() ? *written.item.bugID
                                                                               : written.item.name.toString();
    try {
        auto search = search_.showQueryNow(shown);
        co_await search;
    } catch (const std::exception& error) {
        if (!refreshFailure)
            refreshFailure = status::describe(error);
    }

    QString statusText = status::created(written.item.name);
    if (refreshFailure)
        statusText += u". "_qs + status::searchFailed(*refreshFailure);
    emit statusReported(statusText);
    search_.setCreatorIsOpen(false);
    search_.focusSearchField();

    if (plugins_.pluginEngineEnabled()) {
        PluginEventContext context;
        context.id = newUuidText();
        context.origin = u"user"_qs;
        context.occurredAt = plugins_.clock().now();
        context.libraryFingerprint = lastFingerprint_;
        context.changedPaths = {written.item.relativePath};
        plugins_.announceLibraryChange(context, root,
                                       u"The entry was created, but automations could not be queued: "_qs);
    }
    --savingEntries_;
    finishSave(session);
    promise->finish();
}

void LibraryModel::publishSaveFailure(qint64 session, const QString& description) {
    // Closed while saving: the status line is the one place left to say so.
    if (!search_.creatorIsOpen() || session != creatorSession_) {
        emit statusReported(creationFailedStatus(description));
        return;
    }
    entrySaveError_ = description;
    emit entrySaveChanged();
}

void LibraryModel::finishSave(qint64 session) {
    savingSessions_.removeOne(session);
    emit entrySaveChanged();
}

void LibraryModel::startCreatorSession() {
    ++creatorSession_;
    entrySaveError_.reset();
    emit entrySaveChanged();
}

std::optional<QString> LibraryModel::chooseIdentityBadgeImage() {
    if (!importRootURL_)
        throw TavrineError::database(u"Choose a library before uploading a badge image."_qs);
    const std::optional<QString> chosen =
        choosers_->chooseFile(u"Choose Badge Image"_qs, u"Use Image"_qs,
                              chooserStartFolder(ChooserKind::badgeImage,
                                                 {importRootURL_, lastBadgeImageFolder_, QDir::homePath()}));
    if (!chosen)
        return std::nullopt;
    lastBadgeImageFolder_ = chosenFolder(ChooserKind::badgeImage, *chosen);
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

std::optional<QString> LibraryModel::identityBadgeImageURL(const IdentityBadgePreset& badge) const {
    // Settings can be synced or edited by hand; what they name is followed only to an image inside the
    // library, as entries' own images are.
    if (!importRootURL_ || !badge.imageIcon)
        return std::nullopt;
    return libraryImagePath(*importRootURL_, *badge.imageIcon);
}

// Published state.

void LibraryModel::setImportRootURL(const std::optional<QString>& root) {
    if (importRootURL_ == root)
        return;
    importRootURL_ = root;
    emit importRootURLChanged();
}

void LibraryModel::setImportSummary(ImportSummary summary) {
    if (importSummary_ == summary)
        return;
    importSummary_ = std::move(summary);
    emit importSummaryChanged();
}

void LibraryModel::setItemCount(qint64 count) {
    if (itemCount_ == count)
        return;
    itemCount_ = count;
    emit itemCountChanged();
}

void LibraryModel::setIsRescanning(bool rescanning) {
    if (isRescanning_ == rescanning)
        return;
    isRescanning_ = rescanning;
    emit isRescanningChanged();
}

void LibraryModel::setIsClearingIndex(bool clearing) {
    if (isClearingIndex_ == clearing)
        return;
    isClearingIndex_ = clearing;
    emit isClearingIndexChanged();
}

} // namespace tavrine
