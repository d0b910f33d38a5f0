// Creating entries and identity-badge images in the library folder.

#include "ModelTestSupport.h"
#include "support/TableRows.h"

#include <QDirIterator>
#include <QRegularExpression>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Creates entries and badge images through the library model, then checks the files on disk, the
// search state, the status text and the plugin events. Tests usually call createLoaded and
// chooseLibrary first, and arm failures in the fakes only afterwards, so that the first import
// succeeds. Saving is asynchronous and reports through a future, which the fixture's save() turns
// into an optional error text. Choosing a badge image instead returns or throws directly. The
// parameterized suites run one scenario over several failures or stored paths.
TavrineEntryDraft bugDraft(const QString& name, const QString& bugID) {
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::bug;
    draft.name = name;
    draft.bugID = bugID;
    draft.workaround = u"Restart it."_qs;
    return draft;
}

TavrineEntryDraft noteDraft(const QString& name) {
    TavrineEntryDraft draft;
    draft.type = TavrineItemType::note;
    draft.name = name;
    draft.notes = u"Some words."_qs;
    return draft;
}

// Only the image matters to the callers; std::nullopt stands for a badge that has none.
IdentityBadgePreset badgeWithImage(std::optional<QString> image) {
    IdentityBadgePreset badge;
    badge.id = u"B1"_qs;
    badge.label = u"Vendor"_qs;
    badge.icon = u"seal"_qs;
    badge.color = u"blue"_qs;
    badge.imageIcon = std::move(image);
    return badge;
}

// Every file below the folder, relative, sorted.
class AppModelEntriesTest : public ModelTest {
protected:
    // The one existing entry makes the counts after a save start from 1. The engine option is read
    // when the model is created, so a test that wants it off changes it before createLoaded.
    AppModelEntriesTest() {
        writeEntry(library, u"Notes/existing.md"_qs, u"Existing"_qs);
        options.pluginEngineEnabled = true;
    }

    // Saves the draft and waits for the outcome: none on success, else the error's description.
    std::optional<QString> save(const TavrineEntryDraft& draft) {
        QFuture<void> saved = model->library().saveCreatedEntry(draft);
        EXPECT_TRUE(waitUntil([&] { return saved.isFinished(); }));
        // A finished future does not mean that the follow-up work is done, so the model is left to
        // settle before a caller looks at its state.
        idle();
        try {
            // The future has already finished, so this does not block; it is called because it
            // rethrows the exception stored in the future. Exceptions other than Error pass
            // through and fail the test.
            saved.waitForFinished();
        } catch (const Error& error) {
            return error.description();
        }
        return std::nullopt;
    }
};

TEST_F(AppModelEntriesTest, ASavedBugIsWrittenIndexedAndShownByItsID) {
    createLoaded();
    chooseLibrary();
    // Choosing the library can announce an event of its own; clearing the list lets the check
    // below count exactly the one from the save.
    plugins->emitted.clear();
    model->search().setCreatorIsOpen(true);
    // The tick and the generation are compared as differences, since loading and choosing the
    // library may already have moved them.
    const qint64 tick = model->search().searchFocusTick();
    const qint64 generation = model->search().searchGeneration();
    ASSERT_EQ(save(bugDraft(u"Kernel panic"_qs, u"BUG-9"_qs)), std::nullopt);

    // A bug's file is named after its bug ID, not its name: BUG-9 becomes bug-9.md, and no
    // kernel-panic.md appears.
    EXPECT_EQ(filesBelow(library), (QStringList{u"Bugs/bug-9.md"_qs, u"Notes/existing.md"_qs}));
    EXPECT_EQ(model->search().query(), u"BUG-9"_qs);
    // One step means that the save starts a single search, for the new entry's bug ID.
    EXPECT_EQ(model->search().searchGeneration(), generation + 1);
    ASSERT_EQ(model->search().visibleResults().size(), 1u);
    EXPECT_EQ(model->search().visibleResults().front().item.name, u"Kernel panic"_qs);
    EXPECT_EQ(model->library().itemCount(), 2);
    // One entry came with the library and the save adds the second, so the summary has to grow
    // along with the item count.
    EXPECT_EQ(model->library().importSummary().importedCount, 2);
    EXPECT_EQ(model->statusText(), u"Created Kernel panic"_qs);
    EXPECT_FALSE(model->search().creatorIsOpen());
    EXPECT_EQ(model->search().searchFocusTick(), tick + 1);
    // The remembered fingerprint has to include the new file, or the folder would look changed
    // since the last import.
    EXPECT_EQ(model->library().lastFingerprint(), libraryFingerprint(library));

    ASSERT_EQ(plugins->emitted.size(), 1u);
    const PluginEventContext& context = plugins->emitted.front().context;
    EXPECT_EQ(context.origin, u"user"_qs);
    EXPECT_EQ(context.changedPaths, QStringList{u"Bugs/bug-9.md"_qs});
    EXPECT_EQ(context.libraryFingerprint, model->library().lastFingerprint());
    // Depth 0 and no origin plugins mark the event as the start of a chain, caused by the user and
    // not by another automation.
    EXPECT_EQ(context.causalDepth, 0);
    EXPECT_EQ(context.occurredAt, clock->time);
    EXPECT_FALSE(context.originPluginIDs);
}

TEST_F(AppModelEntriesTest, ANoteWithoutABugIDIsShownByItsName) {
    createLoaded();
    chooseLibrary();
    ASSERT_EQ(save(noteDraft(u"Deploy steps"_qs)), std::nullopt);
    EXPECT_EQ(model->search().query(), u"Deploy steps"_qs);
}

TEST_F(AppModelEntriesTest, SavingRemovesAnEarlierIssueOfTheSameFile) {
    writeEntry(library, u"Notes/other.md"_qs, u"Other"_qs);
    // The broken file has the very path that a note called "Deploy steps" is saved under, so its
    // import issue and the later entry share one path.
    QFile broken(library + u"/Notes/deploy-steps.md"_qs);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no front matter\n");
    broken.close();
    createLoaded();
    chooseLibrary();
    ASSERT_EQ(model->library().importSummary().issues.size(), 1u);
    // Deleting the file frees the path for the save but leaves the recorded issue behind, so it is
    // the save that has to drop it.
    ASSERT_TRUE(QFile::remove(library + u"/Notes/deploy-steps.md"_qs));
    ASSERT_EQ(save(noteDraft(u"Deploy steps"_qs)), std::nullopt);
    EXPECT_TRUE(model->library().importSummary().issues.empty());
    // The three are existing.md, other.md and the new note; the broken file was never counted as
    // imported.
    EXPECT_EQ(model->library().importSummary().importedCount, 3);
}

TEST_F(AppModelEntriesTest, WithTheEngineOffNothingIsAnnounced) {
    options.pluginEngineEnabled = false;
    createLoaded();
    chooseLibrary();
    ASSERT_EQ(save(noteDraft(u"Quiet"_qs)), std::nullopt);
    // The list is not cleared after chooseLibrary, so this covers the event of the library choice
    // as well as that of the save.
    EXPECT_TRUE(plugins->emitted.empty());
    EXPECT_FALSE(plugins->lastError());
}

TEST_F(AppModelEntriesTest, AnAnnouncementThatCannotBeQueuedDoesNotFailTheSave) {
    createLoaded();
    chooseLibrary();
    // Set after the library is chosen, so the refusal meets the event of the save. The entry is on
    // disk and indexed by then, which is why the problem goes to lastError and not into the save's
    // result.
    plugins->refusal = u"The ledger is locked."_qs;
    ASSERT_EQ(save(noteDraft(u"Loud"_qs)), std::nullopt);
    EXPECT_EQ(plugins->lastError(),
              u"The entry was created, but automations could not be queued: The ledger is locked."_qs);
}

// Where the save is made to fail: none leaves the fakes working and relies on the draft itself
// being invalid, parsing breaks reading the entry back, and indexing breaks the store's upsert.
enum class Breakage { none, parsing, indexing };

struct FailureCase {
    const char* name;
    Breakage breakage;
    TavrineEntryDraft draft;
    const char16_t* error;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class EntryFailureTest : public AppModelEntriesTest, public ::testing::WithParamInterface<FailureCase> {};

// One scenario for failures at different stages. Each has to leave the folder, the status text and
// the open creator as they were, so the user can correct the draft and try again.
TEST_P(EntryFailureTest, AFailedSaveLeavesNoFileAndKeepsTheCreatorOpen) {
    const FailureCase& c = GetParam();
    createLoaded();
    chooseLibrary();
    if (c.breakage == Breakage::parsing)
        gatedIO->failParsing(u"The entry does not read back."_qs);
    if (c.breakage == Breakage::indexing)
        engine->fail(u"upsert"_qs, u"The database is read-only."_qs);
    model->search().setCreatorIsOpen(true);
    // Taken after the library is chosen and the failure armed, so a difference later on can only
    // come from the save.
    const QStringList before = filesBelow(library);
    const QString status = model->statusText();
    EXPECT_EQ(save(c.draft), QString::fromUtf16(c.error));
    // This holds for the indexing failure too: a file written before the store refused the entry
    // must be gone again.
    EXPECT_EQ(filesBelow(library), before);
    EXPECT_TRUE(model->search().creatorIsOpen());
    EXPECT_EQ(model->statusText(), status);
    EXPECT_TRUE(plugins->emitted.size() <= 1u) << "only the library choice was announced";
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EntryFailureTest,
    ::testing::Values(FailureCase{"invalid draft", Breakage::none, noteDraft(u"  "_qs), u"Name is required."},
                      FailureCase{"does not parse back", Breakage::parsing, noteDraft(u"Unreadable"_qs),
                                  u"The entry does not read back."},
                      FailureCase{"engine rejects it", Breakage::indexing, noteDraft(u"Rejected"_qs),
                                  u"The database is read-only."}),
    [](const ::testing::TestParamInfo<FailureCase>& tested) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "does not
        // parse back" becomes does_not_parse_back. The cast is needed because std::isalnum is
        // undefined for negative char values.
        std::string name = tested.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(AppModelEntriesTest, SavingWithoutALibraryAsksForOne) {
    createLoaded();
    // The error has to arrive through the future: save() catches only around waitForFinished, so
    // an exception thrown by saveCreatedEntry itself would escape it.
    EXPECT_EQ(save(noteDraft(u"Nowhere"_qs)),
              u"Choose an import directory in Settings before creating entries."_qs);
}

// A library folder that went away (a disk unmounted) is not made again around the one new entry, which the
// next rescan would take for the whole library.
TEST_F(AppModelEntriesTest, SavingIntoALibraryFolderThatWentAwayFailsAndMakesNothing) {
    createLoaded();
    chooseLibrary();
    const qint64 count = model->library().itemCount();
    // Renaming takes the path away as an unmount would, while the model still holds it as its
    // import root.
    ASSERT_TRUE(QDir().rename(library, library + u".unmounted"_qs));
    model->search().setCreatorIsOpen(true);
    EXPECT_EQ(save(noteDraft(u"Lost"_qs)),
              u"The library folder "_qs + library + u" is missing or unreadable."_qs);
    // Creating missing parent folders during the save would bring the library path back, and this
    // check would fail.
    EXPECT_FALSE(QFileInfo::exists(library));
    EXPECT_TRUE(model->search().creatorIsOpen());
    EXPECT_EQ(model->library().itemCount(), count);
}

// Names the engine operation that fails. Both values, count and search, belong to the refresh that
// follows a successful write and upsert.
struct LateFailureCase {
    const char16_t* operation;
};

void PrintTo(const LateFailureCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "operation", c.operation);
}

class LateFailureTest : public AppModelEntriesTest, public ::testing::WithParamInterface<LateFailureCase> {};

TEST_P(LateFailureTest, AnEntryThatIsWrittenAndIndexedIsSavedEvenIfTheRefreshFails) {
    createLoaded();
    chooseLibrary();
    model->search().setCreatorIsOpen(true);
    // Armed only now, since loading the model and choosing the library count and search as well.
    engine->fail(QString::fromUtf16(GetParam().operation), u"The disk is full."_qs);
    ASSERT_EQ(save(noteDraft(u"Kept"_qs)), std::nullopt) << "saving again would write the entry twice";
    EXPECT_TRUE(QFile::exists(library + u"/Notes/kept.md"_qs));
    EXPECT_FALSE(model->search().creatorIsOpen());
    // The status carries both outcomes, because the save succeeded while the list on screen could
    // not be refreshed.
    EXPECT_EQ(model->statusText(), u"Created Kept. Search failed: The disk is full."_qs);
}

INSTANTIATE_TEST_SUITE_P(Refreshes, LateFailureTest,
                         ::testing::Values(LateFailureCase{u"count"}, LateFailureCase{u"search"}));

TEST_F(AppModelEntriesTest, ATypedQueryWinsOverTheCreatedEntrysSearch) {
    createLoaded();
    chooseLibrary();
    // Held searches wait until the test releases them by index, which lets it decide the order in
    // which the answers arrive.
    engine->holdSearches(true);
    QFuture<void> saved = model->library().saveCreatedEntry(noteDraft(u"Raced"_qs));
    // Waiting for each search to be held before starting the next fixes the indexes: 0 is the
    // created entry's search and 1 the typed one.
    ASSERT_TRUE(waitUntil([&] { return engine->heldSearchCount() == 1; }));
    model->search().updateQuery(u"typed"_qs);
    ASSERT_TRUE(waitUntil([&] { return engine->heldSearchCount() == 2; }));
    // The newer search is answered first and the older one last. If the model took whichever
    // answer came last, "Raced" would replace the typed results.
    engine->release(1, resultsNamed({u"typed result"}));
    engine->release(0, resultsNamed({u"Raced"}));
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    idle();
    EXPECT_EQ(model->search().query(), u"typed"_qs);
    EXPECT_EQ(model->search().resultsQuery(), u"typed"_qs);
    EXPECT_EQ(model->statusText(), u"Created Raced"_qs);
}

// ---- Identity-badge images ----------------------------------------------------------------------

class BadgeImageTest : public AppModelEntriesTest {
protected:
    // The bytes are no real picture. An image is therefore accepted or refused here by its file
    // extension, and the content only serves to show that the copy is exact.
    QString picture(const QString& name) {
        const QString path = home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("image bytes");
        return path;
    }
};

TEST_F(BadgeImageTest, APickedImageIsCopiedUnderAFreshLowerCaseName) {
    createLoaded();
    chooseLibrary();
    choosers->file = picture(u"Logo.JPG"_qs);
    const std::optional<QString> stored = model->library().chooseIdentityBadgeImage();
    ASSERT_TRUE(stored);
    // The stored path is relative to the library and has a UUID in the usual 8-4-4-4-12 grouping,
    // the middle three groups coming from the {3}. Nothing of "Logo" survives except its
    // extension, lowered from JPG to jpg.
    EXPECT_TRUE(QRegularExpression(
                    u"^assets/identity-badges/badge-[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\.jpg$"_qs)
                    .match(*stored)
                    .hasMatch())
        << stored->toStdString();
    QFile copy(library + u'/' + *stored);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("image bytes"));
    EXPECT_EQ(choosers->requests.last(), u"Choose Badge Image/Use Image"_qs);
    // Resolving the stored value leads back to the copied file, so the choosing and the resolving
    // side agree on what the path is relative to.
    EXPECT_EQ(model->library().identityBadgeImageURL(badgeWithImage(*stored)), library + u'/' + *stored);
}

TEST_F(BadgeImageTest, AnUnsupportedImageIsRefusedAndNothingIsCopied) {
    createLoaded();
    chooseLibrary();
    choosers->file = picture(u"anim.gif"_qs);
    try {
        model->library().chooseIdentityBadgeImage();
        // Reached only if nothing was thrown. FAIL also returns from the test, so the folder check
        // below is then skipped.
        FAIL() << "a GIF must be refused";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), u"Choose a PNG, JPEG, SVG, TIFF, HEIC or WebP image."_qs);
    }
    // Not even the assets folder exists, so the refusal has to come before any folder is made.
    EXPECT_FALSE(QDir(library + u"/assets"_qs).exists());
}

TEST_F(BadgeImageTest, ACancelledChooserCopiesNothing) {
    createLoaded();
    chooseLibrary();
    choosers->file = std::nullopt;
    // Cancelling is an ordinary outcome: an empty result, no exception.
    EXPECT_EQ(model->library().chooseIdentityBadgeImage(), std::nullopt);
}

TEST_F(BadgeImageTest, AnImageNeedsALibrary) {
    createLoaded();
    choosers->file = picture(u"logo.png"_qs);
    try {
        model->library().chooseIdentityBadgeImage();
        FAIL() << "there is no library to copy into";
    } catch (const Error& error) {
        EXPECT_EQ(error.description(), u"Choose a library before uploading a badge image."_qs);
    }
    // The library is checked before the chooser opens, so nobody picks a file only to be told that
    // it cannot be stored.
    EXPECT_TRUE(choosers->requests.isEmpty());
}

// Pairs the path text kept in a badge with whether it should lead to a file.
struct ImagePathCase {
    const char* name;
    const char16_t* stored;
    bool resolves;
};

void PrintTo(const ImagePathCase& c, std::ostream* out) {
    *out << c.name;
}

class BadgeImagePathTest : public BadgeImageTest, public ::testing::WithParamInterface<ImagePathCase> {};

TEST_P(BadgeImagePathTest, FollowsOnlyImagesInsideTheLibrary) {
    createLoaded();
    chooseLibrary();
    picture(u"outside.png"_qs);
    QDir().mkpath(library + u"/assets/identity-badges"_qs);
    // Both files exist and are empty, so notes.txt can only be refused for its type, and logo.png
    // resolves without its content being an image.
    for (const char16_t* name : {u"assets/identity-badges/logo.png", u"assets/identity-badges/notes.txt"}) {
        QFile file(library + u'/' + QString::fromUtf16(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The link has an accepted extension and lies inside the library, but its target does not.
    // Comparing the path text alone would let it through; the link has to be followed first.
    ASSERT_TRUE(
        QFile::link(home.filePath(u"outside.png"_qs), library + u"/assets/identity-badges/link.png"_qs));
    const std::optional<QString> resolved =
        model->library().identityBadgeImageURL(badgeWithImage(QString::fromUtf16(GetParam().stored)));
    EXPECT_EQ(resolved.has_value(), GetParam().resolves) << (resolved ? resolved->toStdString() : "none");
    if (resolved) {
        // A resolved path must be absolute and below the library, whatever form the stored text
        // had.
        EXPECT_TRUE(resolved->startsWith(library + u'/'));
    }
}

// Surrounding whitespace is trimmed, and dot segments are resolved before the file is looked up:
// assets/./x/../identity-badges/logo.png becomes assets/identity-badges/logo.png, although no
// folder x exists. A path of only blanks counts as no path.
INSTANTIATE_TEST_SUITE_P(
    Paths, BadgeImagePathTest,
    ::testing::Values(ImagePathCase{"inside", u"assets/identity-badges/logo.png", true},
                      ImagePathCase{"padded", u"  assets/identity-badges/logo.png\n", true},
                      ImagePathCase{"dot segments inside", u"assets/./x/../identity-badges/logo.png", true},
                      ImagePathCase{"missing file", u"assets/identity-badges/gone.png", false},
                      ImagePathCase{"not an image", u"assets/identity-badges/notes.txt", false},
                      ImagePathCase{"climbs out", u"../outside.png", false},
                      ImagePathCase{"absolute", u"/etc/hostname", false},
                      ImagePathCase{"link out of the library", u"assets/identity-badges/link.png", false},
                      ImagePathCase{"empty", u"   ", false}),
    [](const ::testing::TestParamInfo<ImagePathCase>& tested) {
        std::string name = tested.param.name;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(BadgeImageTest, NoImageResolvesWithoutALibraryOrAPath) {
    createLoaded();
    EXPECT_EQ(model->library().identityBadgeImageURL(badgeWithImage(u"assets/identity-badges/logo.png"_qs)),
              std::nullopt);
    chooseLibrary();
    // With a library chosen, the missing path alone has to be enough for an empty result.
    EXPECT_EQ(model->library().identityBadgeImageURL(badgeWithImage(std::nullopt)), std::nullopt);
}

} // namespace
