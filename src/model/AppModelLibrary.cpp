// AppModel: the library folder, rescans, the folder watch and clearing the index.

#include "model/AppModel.h"

#include "model/StatusTexts.h"
#include "model/library/LibraryChanges.h"
#include "model/library/LibraryFingerprint.h"

#include <QDir>
#include <QFileInfo>

namespace tavrine {

void AppModel::chooseImportRoot() {
    const std::optional<QString> chosen = choosers_->chooseFolder(u"Choose Library"_qs, u"Import"_qs);
    if (!chosen)
        return;
    try {
        bookmarkStore_.save(*chosen);
    } catch (const std::exception& error) {
        setStatusText(status::couldNotSaveDirectoryPermission(status::describe(error)));
        return;
    }
    watch_->stop();
    setImportRootURL(QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath()));
    run(selectLibrary());
}

async::Task<> AppModel::selectLibrary() {
    auto rescan = performRescan(LibraryRescanReason::librarySelection());
    co_await rescan;
    startWatching();
}

void AppModel::rescan(const LibraryRescanReason& reason) {
    run(performRescan(reason));
}

AppModel::LibraryImport AppModel::importChangesIfFew(LibraryIO& library,
                                                     const std::shared_ptr<SearchEngine>& store,
                                                     const QString& root, std::optional<LibraryWalk> walk,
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

async::Task<> AppModel::performRescan(LibraryRescanReason reason) {
    // The walk that showed the change, when the watch asked for this rescan just now.
    std::optional<LibraryWalk> walked = std::exchange(watchWalk_, std::nullopt);
    if (!importRootURL_)
        co_return;
    if (isRescanning_ || clearingIndex_) {
        pendingRescanReason_ = pendingRescanReason_ ? pendingRescanReason_->merging(reason) : reason;
        co_return;
    }
    const QString root = *importRootURL_;
    const QString previous = lastFingerprint_;
    setIsRescanning(true);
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
        setStatusText(status::indexed(itemCount_, static_cast<std::int64_t>(importSummary_.issues.size())));
        // The results before the suggestions, which read every entry.
        auto search = searchCurrentQuery();
        co_await search;
        auto suggestions = refreshFilterSuggestions();
        co_await suggestions;
    } catch (const std::exception& error) {
        setStatusText(status::importFailed(status::describe(error)));
    }
    // A changed library is announced once it is indexed, even when the count or the search after the
    // import failed: the next rescan would find nothing new to announce.
    if (imported)
        announceLibraryChange(reason, previous, fingerprintBefore, root);
    setIsRescanning(false);
    finishLibraryWork();
}

async::Task<std::optional<ImportBase>> AppModel::storedImportBase(QString root) {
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

async::Task<> AppModel::saveImportBase(std::int64_t revision, std::optional<QByteArray> stamps) {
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

void AppModel::announceLibraryChange(const LibraryRescanReason& reason, const QString& previousFingerprint,
                                     const QString& fingerprint, const QString& root) {
    const LibraryRescanReason combined =
        pendingRescanReason_ ? reason.merging(*pendingRescanReason_) : reason;
    if (!pluginManager_->engineEnabled() || fingerprint.isEmpty() || fingerprint == previousFingerprint)
        return;
    const Timestamp now = clock_->now();
    const std::optional<PluginEventContext> context = combined.eventContext(fingerprint, now);
    if (!context)
        return;
    try {
        pluginManager_->emitAutomations(PluginTriggerEvent::libraryChanged, *context, root, now,
                                        clock_->calendar());
    } catch (const std::exception& error) {
        pluginManager_->setLastError(u"The library was indexed, but automations could not be queued: "_qs +
                                     status::describe(error));
    }
}

void AppModel::finishLibraryWork() {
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

void AppModel::startWatching() {
    if (importRootURL_)
        watch_->start(*importRootURL_);
    else
        watch_->stop();
}

bool AppModel::onLibraryWalked(const LibraryWalk& walk) {
    if (!importRootURL_ || *importRootURL_ != watch_->rootPath())
        return true;
    if (savingEntries_ > 0)
        return false; // look again once the entry's save has taken its file in
    // A plugin writing the library: its run's own rescan names it as the cause. Announced from here,
    // as nobody's change, its writes would arm its own automations, with no depth to end the chain.
    if (pluginManager_->isWritingLibrary())
        return false;
    if (walk.fingerprint.isEmpty() || walk.fingerprint == lastFingerprint_)
        return true;
    // A rescan that starts now begins from this walk: it was taken before the import reads the files.
    watchWalk_ = walk;
    rescan(LibraryRescanReason::filesystem());
    watchWalk_.reset();
    return false;
}

void AppModel::clearIndex(bool reimport) {
    run(clearIndexTask(reimport));
}

async::Task<> AppModel::clearIndexTask(bool reimport) {
    if (isRescanning_ || clearingIndex_) {
        // An import under way would refill the index after the clear: the clear waits for it.
        pendingClear_ = pendingClear_.value_or(false) || reimport;
        co_return;
    }
    clearingIndex_ = true;
    setIsClearingIndex(true);
    importBaseValid_ = false;
    try {
        auto emptying = offThread([store = store_] { store->replaceAll({}); });
        co_await emptying;
        setItemCount(0);
        setImportSummary({});
        setFilterSuggestions({});
        auto search = searchCurrentQuery();
        co_await search;
    } catch (const std::exception& error) {
        setStatusText(status::couldNotClearIndex(status::describe(error)));
        clearingIndex_ = false;
        setIsClearingIndex(false);
        finishLibraryWork();
        co_return;
    }
    clearingIndex_ = false;
    setIsClearingIndex(false);
    if (reimport) {
        auto rescan = performRescan(LibraryRescanReason::manual());
        co_await rescan;
    } else {
        setStatusText(importRootURL_ ? status::indexClearedRescanToReimport : status::indexCleared);
        finishLibraryWork();
    }
}

} // namespace tavrine
