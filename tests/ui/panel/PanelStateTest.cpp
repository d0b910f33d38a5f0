// The panel following the model's state: empty states, import issues in the header and footer,
// rescans, the theme's layout, and the overlay hooks.

#include "PanelTestSupport.h"

#include "core/appearance/AppearanceTestSupport.h"
#include "support/SurfaceContrast.h"
#include "support/TableRows.h"
#include "ui/badges/KeyHint.h"
#include "ui/badges/StatusPill.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/panel/EmptySearchView.h"
#include "ui/panel/PanelCard.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/ResultsArea.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/SearchResultRow.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedArtworkRail.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace tavrine::testing {
namespace {

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper. The
// file is closed when it goes out of scope, so its content is written out before the caller goes
// on to import it.
void writeFile(const QString& path, const QByteArray& content) {
    // Opening a QFile for writing does not create missing folders, so Commands and Notes are made
    // here.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A library folder with one good entry and, when asked, one that does not parse.
QString writeLibrary(const QString& root, bool withBrokenFile) {
    writeFile(root + u"/Commands/list.md"_qs,
              "---\nschema: tavrine/v1\ntype: command\nname: List files\ncommand: ls -la\n---\n");
    // The list in "name: [unclosed" is never closed, which makes the front matter invalid YAML and
    // gives the import exactly one issue.
    if (withBrokenFile)
        writeFile(root + u"/Notes/broken.md"_qs,
                  "---\nschema: tavrine/v1\ntype: note\nname: [unclosed\n---\n");
    return root;
}

// Looks the view up on each call, so a check made after typing or importing reads the texts of
// that moment.
const std::optional<EmptySearchTexts>& emptyContent(const PanelHarness& harness) {
    return harness.find<EmptySearchView>(u"emptyState"_qs)->content();
}

TEST(EmptyState, WithoutALibraryTheAreaAsksForOne) {
    PanelHarness harness;
    EXPECT_FALSE(harness.find<ResultsArea>(u"resultsArea"_qs)->showsList());
    ASSERT_TRUE(emptyContent(harness).has_value());
    EXPECT_EQ(emptyContent(harness)->title, u"No import directory"_qs);
    EXPECT_EQ(emptyContent(harness)->message,
              u"Open Settings to choose a folder of tavrine Markdown files."_qs);
    EXPECT_TRUE(harness.find(u"emptyState"_qs)->isVisible());
}

TEST(EmptyState, AQueryThatMatchesNothingSaysSo) {
    PanelHarness harness({{commandItem(u"List files"_qs, u"ls"_qs)}});
    harness.type(u"qqqzzz"_qs);
    ASSERT_TRUE(emptyContent(harness).has_value());
    EXPECT_EQ(emptyContent(harness)->title, u"No results"_qs);
    EXPECT_EQ(emptyContent(harness)->icon, u"magnifyingglass"_qs);
}

// The message under the title is read on the theme's own background, the pixel theme's darker blocks
// and the scroll's patches included.
TEST(EmptyState, TheMessageReadsOnEveryThemesBackground) {
    for (const AppThemePreset preset : allAppThemePresets) {
        SCOPED_TRACE(rawValue(preset).toStdString());
        PanelHarness harness({{commandItem(u"List files"_qs, u"ls"_qs)}, preset});
        harness.type(u"zebra"_qs);
        auto* empty = harness.find<EmptySearchView>(u"emptyState"_qs);
        ASSERT_TRUE(empty->content().has_value());
        // The words fade in as the list goes: a frame of the fade would draw them behind themselves.
        ASSERT_TRUE(waitUntil([&] { return empty->opacity() == 1; }));
        // Where the title and the message stand: the middle of the area, below its centre.
        const QRect words(empty->width() / 5, empty->height() / 2, empty->width() * 3 / 5, 50);
        // The first callback makes the words invisible and the second shows them again, so that
        // the background can be looked at without the text on top of it.
        const double worst = worstContrastBehind(
            empty, empty->messageColor(), [&] { empty->setOpacity(0); }, [&] { empty->setOpacity(1); },
            words);
        EXPECT_GE(worst, 4.5);
        std::printf("%s %.2f\n", qPrintable(rawValue(preset)), worst);
    }
}

TEST(EmptyState, ShowsNothingWhileASearchIsPending) {
    EmptySearchView view;
    // With the first value true nothing is shown. Once it is false, the third value being false
    // asks for a folder, and that goes before the 2 in the last place, which in the other tests
    // leads to "No matching indexed items".
    view.setInput({true, 0, false, 2});
    EXPECT_FALSE(view.content().has_value());
    view.setInput({false, 0, false, 2});
    EXPECT_EQ(view.content()->title, u"No import directory"_qs);
}

// While the list is shown, new input is held back and the old words stay. Hiding the list applies
// the newest input, and from then on input takes effect at once.
TEST(EmptyState, BehindTheListKeepsItsWordsAndTakesTheNewestWhenTheListGoes) {
    ResultsArea area;
    area.resize(400, 300);
    area.setEmptyInput({false, 3, true, 0});
    area.showList(true, true);
    // Fading out over the list, or hidden by it: the words stay as they were seen.
    area.setEmptyInput({true, 3, true, 0});
    ASSERT_TRUE(area.emptyState()->content().has_value());
    EXPECT_EQ(area.emptyState()->content()->title, u"No results"_qs);
    // Still "No results" on the view at this point. The changed last value is seen only after
    // showList(false, false).
    area.setEmptyInput({false, 3, true, 1});
    area.showList(false, false);
    ASSERT_TRUE(area.emptyState()->content().has_value());
    EXPECT_EQ(area.emptyState()->content()->title, u"No matching indexed items"_qs);
    area.setEmptyInput({true, 3, true, 1});
    EXPECT_FALSE(area.emptyState()->content().has_value());
}

// The region of each paint a widget gets.
class PaintRegions : public QObject {
public:
    // In the order of arrival, so the last entry belongs to the most recent paint.
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        // Returning false lets the event go on to the widget. Returning true would swallow the
        // paint that is being observed.
        return false;
    }
};

TEST(EmptyState, AFadeFrameRepaintsOnlyWhereTheWordsAre) {
    QWidget window;
    window.resize(600, 400);
    auto* view = new EmptySearchView(&window);
    view->setGeometry(window.rect());
    view->setInput({false, 3, true, 0});
    window.show();
    // The first paint covers the whole view. Waiting for the window to be exposed before
    // installing the filter keeps that paint from being taken for a fade frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    PaintRegions paints;
    view->installEventFilter(&paints);
    view->setOpacity(0.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !paints.regions.empty(); }));
    // In the 600 by 400 window the repainted area must be less than 300 wide and 200 high. It must
    // also hold the centre, so a small repaint somewhere else does not pass.
    const QRect frame = paints.regions.back().boundingRect();
    EXPECT_LT(frame.height(), view->height() / 2);
    EXPECT_LT(frame.width(), view->width() / 2);
    EXPECT_TRUE(frame.contains(QPoint(view->width() / 2, view->height() / 2)));
}

// What the window shows now: its backing store, as the last paints left it.
QImage onScreen(QWidget& window) {
    // Both grabs are converted to one format, so that comparing the images compares their pixels
    // and not how they are stored.
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(EmptyState, FadeFramesLeaveWhatOneWholePaintWouldShow) {
    // Both windows come from the same recipe and differ only in the opacity they start with, so a
    // difference in the pixels can come only from the way the opacity was reached.
    const auto makeWindow = [](qreal opacity) {
        auto window = std::make_unique<QWidget>();
        window->resize(600, 400);
        window->setStyleSheet(u"background: #3060a0"_qs);
        auto* view = new EmptySearchView(window.get());
        view->setGeometry(window->rect());
        view->setInput({false, 3, true, 0});
        view->setOpacity(opacity);
        window->show();
        return window;
    };
    const std::unique_ptr<QWidget> fading = makeWindow(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fading.get()));
    auto* view = fading->findChild<EmptySearchView*>();
    for (const qreal opacity : {0.8, 0.55, 0.3}) {
        view->setOpacity(opacity);
        // Runs the event loop, so that the step is painted by itself. Without it Qt would merge
        // the pending updates and the three steps could end up in one paint.
        QTest::qWait(20);
    }
    // Painted at 0.3 from the start, the value on which the fade above ends.
    const std::unique_ptr<QWidget> whole = makeWindow(0.3);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(whole.get()));
    QTest::qWait(20);
    EXPECT_TRUE(onScreen(*fading) == onScreen(*whole)) << "frames painted in part left other pixels";
}

TEST(ImportIssues, ShowInTheHeaderFooterAndEmptyState) {
    PanelHarness harness;
    // The folder has to be set before chooseImportRoot, which gets its answer from the harness's
    // choosers and not from a dialog. settle then lets the import finish before the widgets are
    // read.
    harness.choosers().folder = writeLibrary(harness.libraryFolder() + u"/library"_qs, true);
    harness.model().library().chooseImportRoot();
    ASSERT_TRUE(harness.settle());
    auto* issues = harness.find<StatusPill>(u"issuesPill"_qs);
    EXPECT_TRUE(issues->isVisible());
    EXPECT_EQ(issues->text(), u"1"_qs);
    EXPECT_TRUE(issues->emphasized());
    auto* status = harness.find<TextLabel>(u"footerStatus"_qs);
    EXPECT_EQ(status->symbol(), u"exclamationmark.triangle"_qs);
    // Orange, in the shade that reads on the footer.
    const QColor orange = ThemeScope::context(status).system(SystemColor::orange);
    // Only the hue is compared, with some room, because the shade is adjusted to the footer and
    // its lightness may differ from the plain orange.
    EXPECT_NEAR(status->shownColor().hslHueF(), orange.hslHueF(), 0.05);
    EXPECT_EQ(status->text(), harness.model().statusText());
    harness.type(u"qqqzzz"_qs);
    ASSERT_TRUE(emptyContent(harness).has_value());
    // The same query without import issues gives "No results". The one broken file changes both
    // the title and the message.
    EXPECT_EQ(emptyContent(harness)->title, u"No matching indexed items"_qs);
    EXPECT_EQ(emptyContent(harness)->message, u"1 file need attention."_qs);
}

// The status line with an issue reads on the footer in every theme: the paper themes' dark orange
// for text on their pages would vanish on their dark footers.
TEST(ImportIssues, TheFooterStatusReadsOnTheFooterInEveryTheme) {
    for (const AppThemePreset preset : allAppThemePresets) {
        SCOPED_TRACE(rawValue(preset).toStdString());
        PanelHarness harness({{commandItem(u"List files"_qs, u"ls"_qs)}, preset});
        PanelFooter* footer = harness.panel().footer();
        const QString text = u"Indexed 43 items with 1 issue"_qs;
        footer->setStatus(text, true);
        auto* status = harness.find<TextLabel>(u"footerStatus"_qs);
        // Limited to the text's natural width, so the empty rest of a wide label does not count,
        // and to the label's own width when the text is longer than that.
        const QRect words(0, 0, std::min(status->width(), status->naturalWidth()), status->height());
        // Clearing the colour hides the words without changing the layout, and setting the same
        // status again brings their colour back.
        const double worst = worstContrastBehind(
            status, status->shownColor(), [&] { status->setColor(AppearanceColor::clear()); },
            [&] { footer->setStatus(text, true); }, words);
        EXPECT_GE(worst, 4.5);
    }
}

TEST(Rescan, TheButtonAppearsWithALibraryAndTurnsItsGlyphOncePerPress) {
    PanelHarness harness;
    auto* rescan = harness.find<SymbolButton>(u"rescanButton"_qs);
    EXPECT_FALSE(rescan->isVisible());
    harness.choosers().folder = writeLibrary(harness.libraryFolder() + u"/library"_qs, false);
    harness.model().library().chooseImportRoot();
    ASSERT_TRUE(harness.settle());
    EXPECT_TRUE(rescan->isVisible());
    EXPECT_EQ(rescan->toolTip(), u"Re-import active directory"_qs);
    auto* status = harness.find<TextLabel>(u"footerStatus"_qs);
    EXPECT_EQ(status->symbol(), u"checkmark.circle"_qs);
    QTest::mouseClick(rescan, Qt::LeftButton);
    // Read directly after the click, before any events are processed: the rescan starts with the
    // press itself. The button's disabled state is checked only after the events have run.
    EXPECT_TRUE(harness.model().library().isRescanning());
    QCoreApplication::processEvents();
    EXPECT_FALSE(rescan->isEnabled());
    ASSERT_TRUE(harness.settle());
    EXPECT_TRUE(rescan->isEnabled());
    // The angle adds up and is not reset: 360 after the first press and 720 after the second, one
    // full turn for each.
    EXPECT_EQ(harness.panel().refreshRotation(), 360);
    QTest::mouseClick(rescan, Qt::LeftButton);
    harness.settle();
    EXPECT_EQ(harness.panel().refreshRotation(), 720);
}

TEST(Footer, TheEscapeHintReadsBackWhileADetailIsShown) {
    PanelHarness harness({{commandItem(u"List files"_qs, u"ls"_qs)}});
    auto* footer = harness.find<PanelFooter>(u"footer"_qs);
    EXPECT_EQ(footer->escapeHint()->text(), u"Close"_qs);
    // The hint has to change along with the model. No events are processed between the change and
    // the check.
    harness.model().search().setDetailResult(harness.model().search().visibleResults().front());
    EXPECT_EQ(footer->escapeHint()->text(), u"Back"_qs);
    harness.model().search().closeDetail();
    EXPECT_EQ(footer->escapeHint()->text(), u"Close"_qs);
}

// The harness is given no overlay factories here, so neither the row's more button nor the create
// button may open anything in the model. Only the selection moves.
TEST(Overlays, WithoutOverlaysARowClickOnlySelectsIt) {
    PanelHarness harness({{commandItem(u"One"_qs, u"true"_qs), commandItem(u"Two"_qs, u"true"_qs)}});
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    QTest::mouseClick(list->row(1)->moreButton(), Qt::LeftButton);
    harness.settle();
    EXPECT_EQ(harness.model().search().selectedIndex(), 1);
    EXPECT_FALSE(harness.model().search().detailResult().has_value());
    QTest::mouseClick(harness.find<SymbolButton>(u"createButton"_qs), Qt::LeftButton);
    EXPECT_FALSE(harness.model().search().creatorIsOpen());
    EXPECT_EQ(harness.panel().detailOverlay(), nullptr);
}

TEST(Overlays, InstalledOverlaysCoverTheCardAndFollowTheModel) {
    PanelOptions options{{commandItem(u"One"_qs, u"true"_qs), commandItem(u"Two"_qs, u"true"_qs)}};
    // Two factories: the first builds the detail for a result, the second the creator. Both make
    // the widget a child of the parent they are handed, which then owns it.
    options.overlays = {
        [](AppModel&, const SearchResult& result, QWidget* parent) {
            auto* overlay = new QWidget(parent);
            // Records which result the factory was given, so the test can compare it with the id
            // of the clicked row.
            overlay->setAccessibleName(result.id);
            return overlay;
        },
        [](AppModel&, QWidget* parent) { return new QWidget(parent); },
    };
    PanelHarness harness(std::move(options));
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    // Copied before the click, so the comparison does not depend on the row still holding the same
    // result afterwards.
    const QString id = list->row(1)->result().id;
    QTest::mouseClick(list->row(1), Qt::LeftButton, {}, QPoint(400, 5));
    harness.settle();
    EXPECT_EQ(harness.model().search().selectedIndex(), 1);
    ASSERT_TRUE(harness.model().search().detailResult().has_value());
    QWidget* detail = harness.panel().detailOverlay();
    ASSERT_NE(detail, nullptr);
    // The factory sets no object name, so this one is given by the panel.
    EXPECT_EQ(detail->objectName(), u"detailOverlay"_qs);
    EXPECT_EQ(detail->accessibleName(), id);
    EXPECT_EQ(detail->geometry(), harness.find(u"panelCard"_qs)->geometry());
    QTest::mouseClick(harness.find<SymbolButton>(u"createButton"_qs), Qt::LeftButton);
    EXPECT_TRUE(harness.model().search().creatorIsOpen());
    // Opening the creator closes the detail, in the model and on screen, so the two are not
    // stacked when opened this way.
    EXPECT_FALSE(harness.model().search().detailResult().has_value());
    EXPECT_EQ(harness.panel().detailOverlay(), nullptr);
    ASSERT_NE(harness.panel().creatorOverlay(), nullptr);
    // Escape is used up by the creator, so the panel itself stays open.
    harness.press(Qt::Key_Escape);
    EXPECT_EQ(harness.panel().creatorOverlay(), nullptr);
    EXPECT_EQ(harness.closeCount(), 0);
}

struct ThemeLayoutCase {
    AppThemePreset preset;
    bool rail;
    bool railAtTop;
    // For pixelArt 72 + 6 = 78. It is 0 in the rows without a rail, where the geometry is not
    // checked.
    int railFrameHeight; // the rail's height and its top padding
    // The margin above the first row, which is also that row's top edge within the list's content.
    int listTop;
    int listBottom;
    qreal border;
};

// The preset is enough to tell the rows apart, as no two of them share one.
void PrintTo(const ThemeLayoutCase& c, std::ostream* out) {
    tavrine::testing::printFields(out, "preset", c.preset);
}

class ThemeLayout : public ::testing::TestWithParam<ThemeLayoutCase> {};

TEST_P(ThemeLayout, PlacesTheRailListPaddingsAndBorderPerTheme) {
    const ThemeLayoutCase& expected = GetParam();
    PanelHarness harness({{commandItem(u"One"_qs, u"true"_qs)}, expected.preset});
    auto* rail = harness.find<ThemedArtworkRail>(u"artworkRail"_qs);
    auto* area = harness.find(u"resultsArea"_qs);
    EXPECT_EQ(rail->isVisible(), expected.rail);
    if (expected.rail) {
        // Full width; at the top of the middle area, or standing on its bottom edge (the footer's top).
        const int top = expected.railAtTop ? 0 : area->height() - expected.railFrameHeight;
        EXPECT_EQ(rail->geometry(), QRect(0, top, area->width(), expected.railFrameHeight));
        if (!expected.railAtTop) {
            auto* footer = harness.find(u"footer"_qs);
            ASSERT_NE(footer, nullptr);
            // Both points are mapped to the window, because positions inside different parents
            // cannot be compared directly.
            EXPECT_EQ(rail->mapTo(rail->window(), QPoint(0, rail->height())).y(),
                      footer->mapTo(footer->window(), QPoint(0, 0)).y());
        }
    }
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    const QMargins margins = list->content()->layout()->contentsMargins();
    EXPECT_EQ(margins.top(), expected.listTop);
    EXPECT_EQ(margins.bottom(), expected.listBottom);
    // The margin alone does not prove where a row stands, so the first row's real position is
    // checked as well.
    EXPECT_EQ(list->row(0)->geometry().top(), expected.listTop);
    EXPECT_EQ(PanelCard::borderWidth(expected.preset), expected.border);
}

// The list's margins make room for the rail. In medievalScroll the rail takes 50 at the top and
// the rows start at 56. In pixelArt it takes 78 at the bottom and the list ends with 88 free, so
// the last row can be scrolled clear of it.
INSTANTIATE_TEST_SUITE_P(
    Themes, ThemeLayout,
    ::testing::Values(ThemeLayoutCase{AppThemePreset::nativeGlass, false, false, 0, 0, 8, 1},
                      ThemeLayoutCase{AppThemePreset::terminalAscii, false, false, 0, 0, 8, 1},
                      ThemeLayoutCase{AppThemePreset::medievalScroll, true, true, 50, 56, 8, 1},
                      ThemeLayoutCase{AppThemePreset::pixelArt, true, false, 72 + 6, 0, 88, 1.5},
                      ThemeLayoutCase{AppThemePreset::blueprintLab, false, false, 0, 0, 8, 1},
                      ThemeLayoutCase{AppThemePreset::sakuraArchive, false, false, 0, 0, 8, 1}));

} // namespace
} // namespace tavrine::testing

namespace tavrine::testing {
namespace {

// Switches the theme on a panel that is already built, so the same widgets have to take on the new
// look. Going back to nativeGlass checks that nothing of the scroll theme stays behind, neither
// its rail nor the 56 above the rows.
TEST(ThemeSwitch, ApplyingAThemeRedrawsThePanelInIt) {
    PanelHarness harness({{commandItem(u"One"_qs, u"true"_qs)}});
    auto* field = harness.find<QLineEdit>(u"mainSearchField"_qs);
    auto* rail = harness.find<ThemedArtworkRail>(u"artworkRail"_qs);
    EXPECT_FALSE(rail->isVisible());
    harness.model().appearance().applyThemePreset(AppThemePreset::medievalScroll);
    harness.settle();
    EXPECT_EQ(ThemeScope::context(field).preset(), AppThemePreset::medievalScroll);
    EXPECT_TRUE(rail->isVisible());
    // The field's text takes the theme's colour: white on the dark input.
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::white));
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    EXPECT_EQ(list->content()->layout()->contentsMargins().top(), 56);
    harness.model().appearance().applyThemePreset(AppThemePreset::nativeGlass);
    harness.settle();
    EXPECT_FALSE(rail->isVisible());
    EXPECT_EQ(list->content()->layout()->contentsMargins().top(), 0);
}

} // namespace
} // namespace tavrine::testing
