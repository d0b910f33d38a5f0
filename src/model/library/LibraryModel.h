#pragma once

#include "core/appearance/IdentityBadgePreset.h"
#include "core/library/DirectoryBookmarkStore.h"
#include "core/library/ImportSummary.h"
#include "core/library/TavrineEntryDraft.h"
#include "core/search/SearchEngine.h"
#include "model/async/Task.h"
#include "model/async/Workers.h"
#include "model/library/LibraryRescanReason.h"
#include "model/library/LibraryWatch.h"
#include "model/ports/Choosers.h"
#include "model/ports/LibraryIO.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrine {

class PluginsModel;
class SearchSession;

// The library folder and what is indexed from it: choosing the folder, rescans (coalesced: a request
// made while one runs merges into one that runs next), the folder watch, emptying the index, and the
// files the application writes into the library (new entries, identity-badge images).
class LibraryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> importRootURL READ importRootURL NOTIFY importRootURLChanged)
    Q_PROPERTY(tavrine::ImportSummary importSummary READ importSummary NOTIFY importSummaryChanged)
    Q_PROPERTY(qint64 itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(bool isRescanning READ isRescanning NOTIFY isRescanningChanged)
    Q_PROPERTY(bool isClearingIndex READ isClearingIndex NOTIFY isClearingIndexChanged)
    Q_PROPERTY(bool isSavingEntry READ isSavingEntry NOTIFY entrySaveChanged)
    Q_PROPERTY(std::optional<QString> entrySaveError READ entrySaveError NOTIFY entrySaveChanged)

public:
    // A rescan for a change the watch saw parses only the changed files when they are this few: each
    // costs an update of the whole index, so more are imported with the rest of the library.
    static constexpr qsizetype maxChangesImportedAlone = 64;

    // What the library works with besides its own files. The search session shows what the library's
    // work changes; the plugins hear of changes to the library.
    struct Services {
        std::shared_ptr<SearchEngine> store;
        std::shared_ptr<LibraryIO> library;
        std::shared_ptr<Choosers> choosers;
        std::shared_ptr<QSettings> settings; // where the folder's bookmark is kept
        SearchSession& search;
        PluginsModel& plugins;
    };
    LibraryModel(Services services, async::Workers workers, LibraryWatch::Options watch,
                 QObject* parent = nullptr);
    ~LibraryModel() override;

    // Published state.

    // The library folder's absolute path; none until one is chosen.
    const std::optional<QString>& importRootURL() const { return importRootURL_; }
    const ImportSummary& importSummary() const { return importSummary_; }
    qint64 itemCount() const { return itemCount_; }
    bool isRescanning() const { return isRescanning_; }
    // The index is being emptied (a rescan that follows shows as isRescanning).
    bool isClearingIndex() const { return isClearingIndex_; }
    // The open creator's save: under way, and why its last one failed (none once a save starts). A
    // creator opened afresh shows nothing of a save begun before.
    bool isSavingEntry() const { return savingSessions_.contains(creatorSession_); }
    const std::optional<QString>& entrySaveError() const { return entrySaveError_; }

    // The library as last imported (or with the entries written since), for the plugins' events.
    const QString& lastFingerprint() const { return lastFingerprint_; }
    const LibraryWatch& watch() const { return *watch_; }

    // The library folder and rescans.

    // The folder the bookmark keeps, published without a rescan (the initial load rescans it).
    void restoreFromBookmark();
    // Asks for a folder and makes it the library.
    void chooseImportRoot();
    // Imports the library again; a request made while one runs merges into one that runs next.
    void rescan(const LibraryRescanReason& reason);
    // The same, awaited.
    async::Task<> performRescan(LibraryRescanReason reason);
    // Empties the index, then imports the library again when `reimport`; waits for a rescan under way.
    void clearIndex(bool reimport);
    // Starts the folder watch on the library folder (stops it while there is none).
    void startWatching();
    // Counts the entries the store holds and says so while no library is chosen; throws the store's
    // error.
    async::Task<> countEntries();

    // Entries and identity-badge images.

    // Writes the draft as a new entry file, indexes it and shows it. The future fails with the error to
    // show in the creator (no library folder, an invalid draft, a file that cannot be written or read
    // back, an engine that rejects it), and then no new file is left; the failure is published as
    // entrySaveError, or in the status line once the creator is closed. Once the entry is written and
    // indexed it succeeds, closing the creator, even if the results cannot be refreshed.
    QFuture<void> saveCreatedEntry(const TavrineEntryDraft& draft);
    // The creator opens afresh: a save begun before is no longer its own, and tells its failure to the
    // status line.
    void startCreatorSession();
    // Asks for an image and copies it into the library's assets/identity-badges folder; returns its path
    // relative to the library, or none when the user cancelled. Throws when there is no library folder,
    // the image type is not supported or the copy fails.
    std::optional<QString> chooseIdentityBadgeImage();
    // The image file of an identity badge: its stored path, followed only inside the library folder, to
    // an existing file of a supported image type; none otherwise.
    std::optional<QString> identityBadgeImageURL(const IdentityBadgePreset& badge) const;

signals:
    void importRootURLChanged();
    void importSummaryChanged();
    void itemCountChanged();
    void isRescanningChanged();
    void isClearingIndexChanged();
    void entrySaveChanged();
    // A line for the status line.
    void statusReported(const QString& text);

private:
    template <typename Function> auto offThread(Function&& function) {
        return async::onPool(&workers_.libraryPool, this, std::forward<Function>(function));
    }
    void run(async::Task<> task) { workers_.tasks.run(std::move(task)); }

    async::Task<> selectLibrary();
    async::Task<> clearIndexTask(bool reimport);
    async::Task<> saveCreatedEntryTask(TavrineEntryDraft draft, std::shared_ptr<QPromise<void>> promise,
                                       qint64 session);
    // A save that failed: the creator that began it shows why, or the status line once it is closed.
    void publishSaveFailure(qint64 session, const QString& description);
    void finishSave(qint64 session);

    // An import of the library: the walk taken before it and, once done, its summary.
    struct LibraryImport {
        LibraryWalk walk;
        bool walked = false;
        // The files' stamps, from the same walk, when every file whose stamp differs from the base's was
        // read.
        std::optional<QByteArray> stamps;
        std::optional<ImportSummary> summary;
        std::int64_t revision = -1; // of the store's entries right after the import
    };
    // The base the store kept from the last import of `root` (by an earlier run, say), when it still
    // describes the store's entries and was read by this parser.
    async::Task<std::optional<ImportBase>> storedImportBase(QString root);
    // Saves the base (importedRoot_, lastFingerprint_, importSummary_, and `stamps` unless none: then the
    // stored ones stay) with the entries at `revision`, for the next start; the store refuses it when the
    // entries changed since.
    async::Task<> saveImportBase(std::int64_t revision, std::optional<QByteArray> stamps = std::nullopt);
    // Walks the library (or takes `walk`) and, when few files changed since the import that left `base`,
    // imports just those (on the thread pool). With the base's stamps, a file whose stamp changed counts as
    // changed whatever its line of the fingerprint says, and the walk takes the stamps anew.
    static LibraryImport importChangesIfFew(LibraryIO& library, const std::shared_ptr<SearchEngine>& store,
                                            const QString& root, std::optional<LibraryWalk> walk,
                                            const ImportBase& base);

    // The folder watch's walk: asks for a rescan when the library differs from what was imported;
    // true when it does not.
    bool onLibraryWalked(const LibraryWalk& walk);
    // Starts what waited for a rescan or an index clear to finish.
    void finishLibraryWork();
    void announceLibraryChange(const LibraryRescanReason& reason, const QString& previousFingerprint,
                               const QString& fingerprint, const QString& root);

    void setImportRootURL(const std::optional<QString>& root);
    void setImportSummary(ImportSummary summary);
    void setItemCount(qint64 count);
    void setIsRescanning(bool rescanning);
    void setIsClearingIndex(bool clearing);

    std::shared_ptr<SearchEngine> store_;
    std::shared_ptr<LibraryIO> library_;
    std::shared_ptr<Choosers> choosers_;
    // Where the badge image chooser opens next.
    std::optional<QString> lastBadgeImageFolder_;
    SearchSession& search_;
    PluginsModel& plugins_;
    DirectoryBookmarkStore bookmarkStore_;
    async::Workers workers_;

    std::optional<QString> importRootURL_;
    ImportSummary importSummary_;
    qint64 itemCount_ = 0;
    bool isRescanning_ = false;
    bool isClearingIndex_ = false;
    std::optional<QString> entrySaveError_;

    std::optional<LibraryRescanReason> pendingRescanReason_;
    std::optional<bool> pendingClear_; // an index clear waiting for the rescan under way; its reimport
    // Each opening of the creator is a session; the sessions of the saves under way, from the call until
    // their outcome.
    qint64 creatorSession_ = 0;
    QList<qint64> savingSessions_;
    int savingEntries_ = 0; // entries being written: their own files are no news to the watch
    // The store holds the library as lastFingerprint_ describes it, imported from importedRoot_ with
    // importSummary_ as the outcome, so that changes can be imported alone.
    bool importBaseValid_ = false;
    QString importedRoot_;
    // The watch's walk that asks for a rescan, for the rescan to start from instead of walking again.
    std::optional<LibraryWalk> watchWalk_;
    QString lastFingerprint_;
    LibraryWatch* watch_ = nullptr; // a child
};

} // namespace tavrine
