// The detail overlay: what it shows of each type of entry, its copies and how it closes, its size
// and scrolling in the panel, and its keyboard.

#include "DetailTestSupport.h"

#include "ui/badges/BugIDBadge.h"
#include "ui/detail/CodeBlock.h"
#include "ui/detail/DetailSection.h"
#include "ui/detail/DetailTextButton.h"
#include "ui/detail/NoteMarkdownView.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/text/HighlightedText.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/Legibility.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace tavrine::testing {
namespace {

using namespace std::chrono_literals;

// Titles keep the order in which findAll returns the sections, so comparing them with a case's
// list checks their order and number as well as their presence.
QStringList sectionTitles(const DetailHarness& harness) {
    QStringList titles;
    for (DetailSection* section : harness.findAll<DetailSection>())
        titles.append(section->title());
    return titles;
}

// One row of the structure table. The lists of sections and the two counts are exact, while
// present and absent only probe the object names they list, so another widget in the overlay goes
// unnoticed. The entry is a function, not a value, so it is built when its test runs.
struct StructureCase {
    const char* name;
    std::function<TavrineItem()> item;
    QStringList sections;
    int capsules;
    int codeBlocks;
    QStringList present;
    QStringList absent;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// StructureCase. Without it a failing row would be printed as raw bytes instead of by its name.
void PrintTo(const StructureCase& c, std::ostream* out) {
    *out << c.name;
}

class DetailStructure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(DetailStructure, ShowsThePartsOfItsType) {
    const StructureCase& c = GetParam();
    // The harness returns with the overlay shown and settled, so its children can be counted at
    // once. The checks below are all EXPECT, so one run reports every part in which a row differs.
    DetailHarness harness(resultOf(c.item()));
    EXPECT_EQ(sectionTitles(harness), c.sections);
    EXPECT_EQ(harness.findAll<CommandLineCapsule>().size(), c.capsules);
    EXPECT_EQ(harness.findAll<CodeBlock>().size(), c.codeBlocks);
    // The name is added to the message because a failed comparison with nullptr would not tell
    // which widget of the list was concerned.
    for (const QString& name : c.present)
        EXPECT_NE(harness.find(name), nullptr) << name.toStdString();
    for (const QString& name : c.absent)
        EXPECT_EQ(harness.find(name), nullptr) << name.toStdString();
}

// No name generator is passed, so GoogleTest numbers the rows: inserting one in the middle renames
// the tests after it. The group row expects three capsules but one code block because fullGroup
// gives an expected output to its first variant only.
INSTANTIATE_TEST_SUITE_P(
    Types, DetailStructure,
    ::testing::Values(StructureCase{"command",
                                    fullCommand,
                                    {u"Description"_qs, u"Expected Output"_qs, u"Notes"_qs},
                                    1,
                                    1,
                                    {u"commandCapsule"_qs, u"copyCommandButton"_qs},
                                    {u"noteMarkdown"_qs}},
                      StructureCase{"command without command, description or output",
                                    [] {
                                        // Starts from the full entry and removes each part that
                                        // would show, which leaves no section, capsule or code
                                        // block, only the header.
                                        TavrineItem item = fullCommand();
                                        item.command.reset();
                                        item.description.clear();
                                        item.expectedOutput.clear();
                                        item.notes.clear();
                                        return item;
                                    },
                                    {},
                                    0,
                                    0,
                                    {u"detailHeader"_qs},
                                    {u"commandCapsule"_qs}},
                      StructureCase{"group",
                                    [] { return fullGroup(3); },
                                    {u"Description"_qs},
                                    3,
                                    1,
                                    {u"detailVariant:V1"_qs, u"detailVariant:V3"_qs},
                                    {u"detailSection:Notes"_qs}},
                      StructureCase{"bug",
                                    fullBug,
                                    {u"Description"_qs, u"Workaround"_qs, u"Resolution"_qs, u"Notes"_qs},
                                    0,
                                    0,
                                    {u"copyBugIDButton"_qs, u"detailBugID"_qs},
                                    {}},
                      StructureCase{"bug without an ID",
                                    [] {
                                        TavrineItem item = fullBug();
                                        // The ID is removed, not emptied: an ID that is present
                                        // but empty still has its copy button, as the "empty bug
                                        // ID" row of the copy cases expects.
                                        item.bugID.reset();
                                        return item;
                                    },
                                    {u"Description"_qs, u"Workaround"_qs, u"Resolution"_qs, u"Notes"_qs},
                                    0,
                                    0,
                                    {},
                                    {u"copyBugIDButton"_qs}},
                      StructureCase{"script",
                                    fullScript,
                                    {u"Description"_qs, u"Notes"_qs},
                                    0,
                                    1,
                                    {u"copyScriptButton"_qs, u"detailScriptHeader"_qs},
                                    {}},
                      StructureCase{"empty script",
                                    [] {
                                        TavrineItem item = fullScript();
                                        // Unlike a missing command, which takes its capsule with
                                        // it, an empty script keeps its code block and its copy
                                        // button.
                                        item.script.clear();
                                        item.description.clear();
                                        item.notes.clear();
                                        return item;
                                    },
                                    {},
                                    0,
                                    1,
                                    {u"copyScriptButton"_qs},
                                    {}},
                      StructureCase{"note",
                                    [] {
                                        TavrineItem item = fullNote();
                                        // A single run of 2000 characters with no space to break
                                        // at. A note shows this text as its markdown, so the row
                                        // also expects that no Notes section repeats it.
                                        item.notes = QString(2000, u'x');
                                        return item;
                                    },
                                    {u"Description"_qs},
                                    0,
                                    0,
                                    {u"noteMarkdown"_qs, u"copyMarkdownButton"_qs},
                                    {u"detailSection:Notes"_qs}}));

TEST(DetailOverlay, AnEntryWithNothingToShowIsOnlyItsHeader) {
    TavrineItem item = fullCommand();
    item.command.reset();
    item.description.clear();
    item.expectedOutput.clear();
    item.notes.clear();
    DetailHarness harness(resultOf(item));
    EXPECT_FALSE(harness.overlay().body()->isVisible());
    // The two paddings are those above and below the header. A hidden body must add neither height
    // nor a gap, or the card would come out taller than this sum.
    EXPECT_EQ(harness.overlay().card()->height(),
              harness.overlay().header()->height() + 2 * DetailOverlay::cardPadding);
}

TEST(DetailOverlay, HeaderShowsNameTopicsTagsAndPath) {
    DetailHarness harness(resultOf(fullCommand()));
    EXPECT_EQ(harness.find<TextLabel>(u"detailName"_qs)->text(), u"Flush DNS"_qs);
    // Checked for null first because both its symbol and its text are read; the topics appear
    // joined by " / " behind the folder symbol.
    auto* topics = harness.find<TextLabel>(u"detailTopics"_qs);
    ASSERT_NE(topics, nullptr);
    EXPECT_EQ(topics->symbol(), u"folder"_qs);
    EXPECT_EQ(topics->text(), u"Networking / DNS"_qs);
    // The tags are stored without the @ sign, as "dns" and "macos"; the header adds it to each
    // one.
    EXPECT_EQ(harness.find<TextLabel>(u"detailTags"_qs)->text(), u"@dns @macos"_qs);
    EXPECT_EQ(harness.find<TextLabel>(u"detailPath"_qs)->text(), u"Networking/DNS/flush-dns.md"_qs);
    EXPECT_NE(harness.find(u"badgeStack"_qs), nullptr);
}

TEST(DetailOverlay, WithoutTopicsOrTagsOnlyThePathShows) {
    TavrineItem item = fullCommand();
    // baseItem has already built the relative path from the topics, so clearing them here leaves
    // the path at Networking/DNS/flush-dns.md and only the topics label has to go.
    item.topics.clear();
    item.tags.clear();
    DetailHarness harness(resultOf(item));
    EXPECT_EQ(harness.find(u"detailTopics"_qs), nullptr);
    EXPECT_EQ(harness.find(u"detailTags"_qs), nullptr);
    EXPECT_NE(harness.find(u"detailPath"_qs), nullptr);
}

TEST(DetailOverlay, ALongNameTakesTwoLinesAndALongPathIsCutInTheMiddle) {
    TavrineItem item = fullCommand();
    // Forty words of four letters and 39 spaces make 199 characters, meant to be more than two
    // lines can hold, so the second line has to end in an ellipsis.
    item.name = QStringList(40, u"word"_qs).join(u' ');
    // Thirty folders and the file name make 221 characters. Both ends of the path are checked
    // below, since an ellipsis at the end would lose the file name, the most useful part.
    item.relativePath = QStringList(30, u"folder"_qs).join(u'/') + u"/the-file.md"_qs;
    DetailHarness harness(resultOf(item));
    const QStringList lines = harness.find<TextLabel>(u"detailName"_qs)->shownLines();
    // An ASSERT, because the next line reads lines[1], which would be out of range if the name
    // took a single line.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2026")));
    const QString path = harness.find<TextLabel>(u"detailPath"_qs)->shownLines().front();
    EXPECT_TRUE(path.startsWith(u"folder/"_qs));
    EXPECT_TRUE(path.endsWith(u"the-file.md"_qs));
    EXPECT_TRUE(path.contains(QStringLiteral("\u2026")));
}

// Topics and tags too long for the line wrap beside the path, which keeps half the line.
TEST(DetailOverlay, LongTopicsAndTagsLeaveThePathReadable) {
    TavrineItem item = fullCommand();
    // The same topic eight times and the same tag twelve times: only their length matters here, as
    // both labels compete with the path for the width of the line.
    item.topics = QStringList(8, u"Production Clusters"_qs);
    item.tags = QStringList(12, u"incident-response"_qs);
    item.relativePath = u"Commands/Kubernetes/restart-every-deployment.md"_qs;
    DetailHarness harness(resultOf(item));
    QWidget* line = harness.find(u"detailMetadata"_qs);
    auto* path = harness.find<TextLabel>(u"detailPath"_qs);
    // The smaller of the two bounds counts: a path whose size hint is below half the line need not
    // be stretched to reach it, while a longer one must still get about half, less 8 pixels.
    EXPECT_GE(path->width(), std::min(path->sizeHint().width(), line->width() / 2 - 8));
    EXPECT_TRUE(path->shownLines().front().endsWith(u"restart-every-deployment.md"_qs));
    // Nothing overlaps and nothing runs past the line.
    const QRect topics = harness.find(u"detailTopics"_qs)->geometry();
    const QRect tags = harness.find(u"detailTags"_qs)->geometry();
    // geometry() is relative to the parent widget, so these comparisons rely on the three labels
    // lying side by side in the metadata line. They also fix the order: topics, then tags, then
    // path.
    EXPECT_LE(topics.right(), tags.left());
    EXPECT_LE(tags.right(), path->geometry().left());
    EXPECT_LE(path->geometry().right(), line->width());
}

// Only the path keeps to one line: topics and tags show whole, on as many lines as they need, and
// the header grows to hold them.
TEST(DetailOverlay, LongTopicsAndTagsShowWhole) {
    TavrineItem item = fullCommand();
    item.topics = {u"Commands"_qs, u"Kubernetes"_qs, u"Production Clusters"_qs, u"Incident Response"_qs};
    item.tags = {u"kubernetes"_qs, u"production"_qs, u"incident-response"_qs, u"rollouts"_qs,
                 u"config-maps"_qs};
    item.relativePath =
        u"Commands/Kubernetes/Production Clusters/Incident Response/restart-every-deployment.md"_qs;
    DetailHarness harness(resultOf(item));
    QWidget* header = harness.overlay().header();
    for (const char* name : {"detailTopics", "detailTags"}) {
        SCOPED_TRACE(name);
        auto* label = harness.find<TextLabel>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        const QStringList lines = label->shownLines();
        // More than one line shows that the label really wrapped; with a text that fits on one
        // line the checks after it would prove little.
        EXPECT_GT(lines.size(), 1);
        // Wrapping drops the space at each break, so joining the lines with spaces must give back
        // the full text. An ellipsis or a lost word would break the equality.
        EXPECT_EQ(lines.join(u' '), label->text());
        // The label has to be as tall as its wrapped text needs at its present width, or the last
        // line would be clipped even though shownLines lists it.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        // The label's bottom edge is mapped into the header because the label may lie in a nested
        // widget; it must not reach below the header, which has to grow with it.
        EXPECT_LE(label->mapTo(header, QPoint(0, label->height())).y(), header->height());
    }
    const QStringList path = harness.find<TextLabel>(u"detailPath"_qs)->shownLines();
    ASSERT_EQ(path.size(), 1);
    // The path is checked by its two ends and the ellipsis between them. How many characters
    // survive depends on the font and the width, so the exact text is left open.
    EXPECT_TRUE(path.front().startsWith(u"Commands/"_qs));
    EXPECT_TRUE(path.front().contains(QStringLiteral("\u2026")));
    EXPECT_TRUE(path.front().endsWith(u"deployment.md"_qs));
}

// The name is set in the user's font preset, 20 points bold, and follows a change of preset while
// the overlay is open.
TEST(DetailOverlay, TheNameFollowsTheFontPreset) {
    DetailHarness harness(resultOf(fullCommand()));
    auto* title = harness.find<TextLabel>(u"detailName"_qs);
    // Picks a preset that differs from the current one whatever the harness starts with, so the
    // update below is a real change and the title cannot pass by having kept its old font.
    const AppFontPreset other = harness.model().appearance().fontPreset() == AppFontPreset::serif
                                    ? AppFontPreset::monospacedUI
                                    : AppFontPreset::serif;
    harness.model().appearance().updateFontPreset(other);
    // The model reports the change and the widgets restyle themselves through events, so the title
    // is read only after these have been processed.
    harness.settle();
    const QFont expected = Fonts::preset(other, DetailOverlay::titleSize, FontWeight::bold);
    // Family, pixel size and weight are compared one by one; comparing whole QFont objects would
    // also compare attributes this test has no interest in.
    EXPECT_EQ(title->font().family(), expected.family());
    EXPECT_EQ(title->font().pixelSize(), expected.pixelSize());
    EXPECT_EQ(title->font().weight(), expected.weight());
}

// 260 characters without a space, as a registry error prints them.
QString longBugID() {
    // The prefix has 55 characters and the filler 205, which makes the 260.
    return u"ARTIFACT-REGISTRY-PUSH-MANIFEST-DIGEST-MISMATCH-sha256:"_qs + QString(205, u'e');
}

// The badge of a bug ID far wider than the card is cut with an ellipsis; its button stays in the
// card, and nothing is wider than the card, so nothing scrolls it sideways.
TEST(DetailOverlay, ALongBugIDIsCutAndItsButtonStaysInTheCard) {
    TavrineItem item = fullBug();
    item.bugID = longBugID();
    DetailHarness harness(resultOf(item));
    QWidget* card = harness.overlay().card();
    // Looked up by type alone, with no object name, as a bug entry has a single badge of this
    // type.
    auto* badge = harness.find<BugIDBadge>({});
    ASSERT_NE(badge, nullptr);
    // The badge keeps the whole ID as its text and cuts only what it draws, so the copy button can
    // still copy the ID in full.
    EXPECT_EQ(badge->text(), longBugID());
    EXPECT_TRUE(badge->shownText().endsWith(QStringLiteral("\u2026")));
    auto* button = harness.find<QAbstractButton>(u"copyBugIDButton"_qs);
    ASSERT_NE(button, nullptr);
    // The button's position is mapped into the card, since its own geometry is relative to
    // whatever widget it lies in.
    const QRect inCard(button->mapTo(card, QPoint(0, 0)), button->size());
    EXPECT_TRUE(card->rect().contains(inCard));
    // Staying inside the card is not enough: a button squeezed by the long badge would pass the
    // check above but fail this one.
    EXPECT_GE(button->width(), button->sizeHint().width());
    auto* body = qobject_cast<QScrollArea*>(harness.overlay().body());
    ASSERT_NE(body, nullptr);
    // A maximum of 0 means there is no sideways range at all. Checking only that the bar is hidden
    // would miss content that a wheel or a touchpad can still move.
    EXPECT_EQ(body->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(body->widget()->width(), body->viewport()->width());
}

// A text that would take two lines at another width takes one at the card's, and the card is laid
// out for that: when all of it fits, nothing is left to scroll to (a wheel would move it).
TEST(DetailOverlay, ACardThatFitsHasNothingToScroll) {
    TavrineItem item = fullCommand();
    item.description =
        u"Clears systemd-resolved's cache, then prints the cache counters to confirm it is empty."_qs;
    item.notes =
        u"Run it after changing /etc/hosts or a VPN's resolver; browsers keep a cache of their own."_qs;
    DetailHarness harness(resultOf(item));
    QScrollArea* body = harness.overlay().body();
    ASSERT_TRUE(body->isVisible());
    // A hidden bar can still have a range, which is the state this test looks for. Hence the
    // visibility is only a precondition, and the maximum and the heights below are the real
    // checks.
    ASSERT_FALSE(body->verticalScrollBar()->isVisible());
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(body->widget()->height(), body->viewport()->height());
}

// One row of the copy table: the object name of the button to press and the exact text that has to
// reach the clipboard.
struct CopyCase {
    const char* name;
    std::function<TavrineItem()> item;
    QString control;
    QString copied;
};

void PrintTo(const CopyCase& c, std::ostream* out) {
    *out << c.name;
}

class DetailCopies : public ::testing::TestWithParam<CopyCase> {};

TEST_P(DetailCopies, CopyTheirTextAndCountAUseOfTheEntry) {
    const CopyCase& c = GetParam();
    // The entry is kept in a variable because its id is needed again to ask the store for the
    // number of copies.
    const TavrineItem item = c.item();
    DetailHarness harness(resultOf(item));
    auto* control = harness.find<QAbstractButton>(c.control);
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton);
    harness.settle();
    // The whole list is compared, so one press must copy exactly once. For the empty bug ID this
    // expects a list holding one empty string, which differs from an empty list.
    EXPECT_EQ(harness.clipboard().texts, QStringList{c.copied});
    // The use may reach the store after the click has returned, so the count is polled instead of
    // read once.
    EXPECT_TRUE(waitUntil([&] { return harness.store().copies(item.id) == 1; }));
    // The overlay stays open.
    EXPECT_TRUE(harness.model().search().detailResult().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DetailCopies,
    ::testing::Values(CopyCase{"command", fullCommand, u"copyCommandButton"_qs,
                               u"resolvectl flush-caches"_qs},
                      CopyCase{"bug ID", fullBug, u"copyBugIDButton"_qs, u"INFRA-311"_qs},
                      CopyCase{"empty bug ID",
                               [] {
                                   TavrineItem item = fullBug();
                                   // Present but empty: the button must exist, and pressing it
                                   // must still copy an empty text and count as a use.
                                   item.bugID = QString();
                                   return item;
                               },
                               u"copyBugIDButton"_qs, QString()},
                      CopyCase{"bug ID longer than the card",
                               [] {
                                   TavrineItem item = fullBug();
                                   // The badge shows this ID cut with an ellipsis; the row checks
                                   // that the copy is the full ID and not the shown text.
                                   item.bugID = longBugID();
                                   return item;
                               },
                               u"copyBugIDButton"_qs, longBugID()},
                      CopyCase{"script", fullScript, u"copyScriptButton"_qs, fullScript().script},
                      CopyCase{"note", fullNote, u"copyMarkdownButton"_qs, fullNote().notes}));

TEST(DetailOverlay, EachVariantCopiesItsOwnCommand) {
    const TavrineItem item = fullGroup(3);
    DetailHarness harness(resultOf(item));
    // The search starts at the second variant's own widget. A search from the overlay could return
    // another variant's capsule.
    auto* second = harness.find(u"detailVariant:V2"_qs)->findChild<CommandLineCapsule*>();
    QTest::mouseClick(second->copyButton(), Qt::LeftButton);
    EXPECT_EQ(harness.clipboard().texts, QStringList{u"tar -czf backup-2.tgz folder/"_qs});
    // findChild returns the first match, so this relies on the variant's name coming before any
    // other HighlightedText inside its widget.
    EXPECT_EQ(harness.find(u"detailVariant:V2"_qs)->findChild<HighlightedText*>()->text(), u"Variant 2"_qs);
    EXPECT_TRUE(waitUntil([&] { return harness.store().copies(item.id) == 1; }));
}

TEST(DetailOverlay, MatchesAreMarkedEverywhereButTheNameAndMarkdown) {
    TavrineItem item = fullCommand();
    item.name = u"resolver cache"_qs;
    // The match stores its range within its own text, {0, 8}. The overlay has to locate "resolver"
    // again in the description, where the 11 characters of "Clears the " come before it, which
    // gives {11, 19} with an exclusive end.
    SearchResult result = resultOf(item, SearchField::description, u"resolver"_qs);
    DetailHarness harness(result);
    auto* description =
        harness.find<DetailSection>(u"detailSection:Description"_qs)->findChild<SelectableText*>();
    // "Clears the resolver's cache.": the match is found inside the longer text.
    EXPECT_EQ(description->ranges(), (std::vector<text::TextRange>{{11, 19}}));
    // The capsule's command holds "resolve" but not "resolver": nothing to mark there.
    EXPECT_TRUE(harness.find<CommandLineCapsule>(u"commandCapsule"_qs)->commandLine()->ranges().empty());
    // The header's name is drawn as it is, although the match occurs in it.
    EXPECT_EQ(harness.find<TextLabel>(u"detailName"_qs)->shownLines(), QStringList{u"resolver cache"_qs});
}

TEST(DetailOverlay, TheScrimClosesAndTheCardDoesNot) {
    DetailHarness harness(resultOf(fullBug()));
    QWidget* card = harness.overlay().card();
    // Taken before both clicks, so the final check also proves that the click on the card did not
    // ask for the search focus: the two clicks together may raise the tick by one only.
    const qint64 tick = harness.model().search().searchFocusTick();
    // A point in the middle, 4 pixels above the card's bottom edge, chosen to hit the card itself
    // and not one of its controls.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 4));
    EXPECT_TRUE(harness.model().search().detailResult().has_value());
    // The top left corner of the overlay lies outside the centred card, so this click reaches the
    // scrim.
    QTest::mouseClick(&harness.overlay(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(harness.model().search().detailResult().has_value());
    EXPECT_EQ(harness.model().search().searchFocusTick(), tick + 1);
}

TEST(DetailOverlay, TheCloseButtonCloses) {
    DetailHarness harness(resultOf(fullScript()));
    QTest::mouseClick(harness.overlay().closeButton(), Qt::LeftButton);
    EXPECT_FALSE(harness.model().search().detailResult().has_value());
}

TEST(DetailOverlay, TheCardIs690WideInTheMiddle) {
    DetailHarness harness(resultOf(fullCommand()));
    const QRect card = harness.overlay().card()->geometry();
    EXPECT_EQ(card.width(), DetailOverlay::cardWidth);
    EXPECT_EQ(card.center().x(), harness.overlay().rect().center().x());
    // One pixel of tolerance, because the free height above and below the card may be odd and
    // cannot then be split evenly in whole pixels.
    EXPECT_LE(std::abs(card.center().y() - harness.overlay().rect().center().y()), 1);
    // The header is inset by the padding on its left and on its right, hence twice the padding.
    EXPECT_EQ(harness.overlay().header()->width(), DetailOverlay::cardWidth - 2 * DetailOverlay::cardPadding);
    EXPECT_FALSE(harness.overlay().bodyScrolls());
    EXPECT_EQ(harness.overlay().closeButton()->size(), QSize(26, 26));
}

// The colour just below the card and far beside it, where only the scrim lies.
std::pair<QColor, QColor> belowAndBeside(const DetailHarness& harness) {
    // The host is grabbed rather than the card, so the image includes what is painted round the
    // card. Widget coordinates index its pixels directly, which requires a device pixel ratio of
    // 1.
    const QImage image = harness.host().grab().toImage();
    const QRect card = harness.overlay().card()->geometry();
    // Both samples come from the same row, 12 pixels below the card, so they differ in their
    // distance from the card alone. The card must leave that much of the panel free beneath it, or
    // the row would lie outside the image.
    const int y = card.bottom() + 12;
    return {image.pixelColor(card.center().x(), y), image.pixelColor(4, y)};
}

TEST(DetailOverlay, TheCardCastsAShadowExceptUnderPixelArt) {
    TavrineItem item = fullCommand();
    // A card without notes and expected output is shorter, which leaves more of the panel below it
    // for the samples.
    item.notes.clear();
    item.expectedOutput.clear();
    {
        // Each harness lives in its own block, so the first window is gone before the second one
        // is shown and made active.
        DetailHarness glass(resultOf(item), AppThemePreset::nativeGlass);
        const auto [below, beside] = belowAndBeside(glass);
        // The shadow darkens the scrim near the card, while the sample at the far left stays out
        // of its reach.
        EXPECT_LT(below.lightness(), beside.lightness());
    }
    {
        DetailHarness pixel(resultOf(item), AppThemePreset::pixelArt);
        const auto [below, beside] = belowAndBeside(pixel);
        // Without a shadow both points show the plain scrim, so the colours must be equal and not
        // merely close.
        EXPECT_EQ(below, beside);
    }
}

TEST(DetailOverlay, ALongGroupScrollsInsideTheCardUnderAFixedHeader) {
    DetailHarness harness(resultOf(fullGroup(14)));
    DetailOverlay& overlay = harness.overlay();
    // The checks below describe a scrolling body, so there is no point in going on if fourteen
    // variants happen to fit.
    ASSERT_TRUE(overlay.bodyScrolls());
    const QRect card = overlay.card()->geometry();
    // The card stays within the panel, with its padding around it.
    EXPECT_GE(card.top(), DetailOverlay::outerPadding);
    EXPECT_LE(card.bottom(), overlay.height() - DetailOverlay::outerPadding);
    // The header keeps its place at the card's padding, outside the scrolled area.
    EXPECT_EQ(overlay.header()->y(), DetailOverlay::cardPadding);
    QScrollBar* bar = overlay.body()->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    // The last variant can be brought into view, and the text keeps the card's width.
    QWidget* last = harness.find(u"detailVariant:V14"_qs);
    // Scrolls as far as needed, then the variant is mapped into the viewport: a top of 0 or more
    // and a bottom within the viewport's height mean that it shows whole.
    overlay.body()->ensureWidgetVisible(last);
    const QPoint top = last->mapTo(overlay.body()->viewport(), QPoint(0, 0));
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(top.y() + last->height(), overlay.body()->viewport()->height());
    // The bar is visible at this point, yet the viewport still has the card's full inner width, so
    // the bar must not take any width from the text.
    EXPECT_EQ(overlay.body()->viewport()->width(), DetailOverlay::cardWidth - 2 * DetailOverlay::cardPadding);
}

TEST(DetailOverlay, AShortGroupDoesNotScroll) {
    DetailHarness harness(resultOf(fullGroup(2)));
    DetailOverlay& overlay = harness.overlay();
    EXPECT_FALSE(overlay.bodyScrolls());
    EXPECT_FALSE(overlay.body()->verticalScrollBar()->isVisible());
    // The body is exactly as high as its content: a smaller height would need scrolling and a
    // larger one would leave an empty strip.
    EXPECT_EQ(overlay.body()->height(), overlay.body()->widget()->height());
}

TEST(DetailOverlay, AGrowingPanelStopsTheScrolling) {
    // At a height of 300 six variants do not fit, which gives the test a scrolling body to start
    // from.
    DetailHarness harness(resultOf(fullGroup(6)), AppThemePreset::nativeGlass, QSize(744, 300));
    ASSERT_TRUE(harness.overlay().bodyScrolls());
    harness.host().resize(744, 1400);
    // No layout ties the overlay to its host: whoever resizes the host has to pass the new size
    // on, as the harness does when it builds the overlay.
    harness.overlay().setGeometry(harness.host().rect());
    harness.settle();
    EXPECT_FALSE(harness.overlay().bodyScrolls());
}

// Each layout pass of the overlay asks the note for its height again (a 5 MB note took seconds each,
// and the passes of a closing overlay kept the panel busy after it closed): a note is laid out once for
// each width it is asked about, however many passes ask.
TEST(DetailOverlay, LayoutPassesLayTheNoteOutOncePerWidth) {
    TavrineItem note = fullNote();
    QStringList paragraphs;
    // The 200 paragraphs, split by blank lines, make a note taller than the cap that the last
    // check of this test expects.
    for (int i = 0; i < 200; ++i)
        paragraphs.append(u"Paragraph "_qs + QString::number(i));
    note.notes = paragraphs.join(u"\n\n"_qs);
    DetailHarness harness(resultOf(note), AppThemePreset::nativeGlass, QSize(744, 400));
    auto* view = harness.find<NoteMarkdownView>(u"noteMarkdown"_qs);
    ASSERT_NE(view, nullptr);
    // The body scrolls or not as the panel's height changes, and the note's width with it.
    auto passes = [&harness] {
        // The harness starts at 400, so each height differs from the one before it and causes a
        // real resize. The round ends at 400 again, so a second round repeats the same sequence.
        for (int height : {600, 300, 500, 400}) {
            harness.host().resize(744, height);
            harness.overlay().setGeometry(harness.host().rect());
            harness.settle();
        }
    };
    passes();
    // After the first round the note has been asked about the widths these heights lead to. From
    // here on the count must stand still, both through a second round and through closing.
    const int layouts = view->sizeLayouts();
    passes();
    harness.model().search().closeDetail();
    harness.settle();
    EXPECT_EQ(view->sizeLayouts(), layouts);
    // The view stops growing at its maximum height, however long the note is.
    EXPECT_EQ(view->height(), int(NoteMarkdownView::maxHeight));
}

// Keys

QList<QWidget*> tabOrder(int presses, bool backwards = false) {
    QList<QWidget*> order;
    for (int i = 0; i < presses; ++i) {
        // The focused widget is looked up anew for each press, because the previous press has
        // moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        order.append(QApplication::focusWidget());
    }
    return order;
}

TEST(DetailKeys, TheFirstCopyControlHasTheFocusAndTabCyclesThroughTheControls) {
    DetailHarness harness(resultOf(fullGroup(2)));
    QList<CommandLineCapsule*> capsules = harness.findAll<CommandLineCapsule>();
    ASSERT_EQ(capsules.size(), 2);
    EXPECT_EQ(QApplication::focusWidget(), capsules[0]->copyButton());
    QWidget* close = harness.overlay().closeButton();
    // From the first copy button three presses go to the second one, to the close button and back
    // to the start, so the cycle is closed and the next line begins from the first button again.
    EXPECT_EQ(tabOrder(3), (QList<QWidget*>{capsules[1]->copyButton(), close, capsules[0]->copyButton()}));
    // Backwards from the first copy button the order wraps at once: first the close button, then
    // the second copy button.
    EXPECT_EQ(tabOrder(2, true), (QList<QWidget*>{close, capsules[1]->copyButton()}));
}

// A copy button focused by Tab shows one ring, inside its own frame, that reads on the dark capsule it
// lies on (not on the light card round the capsule); the square themes ring it square.
TEST(DetailKeys, AFocusedCopyButtonShowsOneRingInsideItThatReadsOnItsCapsule) {
    for (AppThemePreset preset : {AppThemePreset::medievalScroll, AppThemePreset::pixelArt,
                                  AppThemePreset::nativeGlass, AppThemePreset::sakuraArchive}) {
        SCOPED_TRACE(rawValue(preset).toStdString());
        // A new harness for each preset, so every theme starts with the focus on the first copy
        // button.
        DetailHarness harness(resultOf(fullGroup(2)), preset);
        QList<CommandLineCapsule*> capsules = harness.findAll<CommandLineCapsule>();
        ASSERT_EQ(capsules.size(), 2);
        // The second button is used because the first has the focus from the start; this one gets
        // it through a Tab press, the case in which a ring is due.
        QWidget* button = capsules[1]->copyButton();
        tabOrder(1);
        ASSERT_EQ(QApplication::focusWidget(), button);
        const QImage focused = harness.overlay().grab().toImage();
        // Moves the focus away for the comparison image. The close button gets a ring of its own,
        // but that lies in the header, outside the area compared below.
        harness.overlay().closeButton()->setFocus(Qt::TabFocusReason);
        const QImage plain = harness.overlay().grab().toImage();
        // The button's frame in the overlay's coordinates, which are also those of the two images.
        const QRect frame(button->mapTo(&harness.overlay(), QPoint()), button->size());
        int inside = 0, outside = 0, readable = 0;
        // The scan covers the frame and 6 pixels on each side of it, so a ring drawn round the
        // button would be found as well.
        for (int y = frame.top() - 6; y <= frame.bottom() + 6; ++y) {
            for (int x = frame.left() - 6; x <= frame.right() + 6; ++x) {
                // The two images differ only in the focus, so a pixel that is equal in both does
                // not belong to the ring.
                if (focused.pixel(x, y) == plain.pixel(x, y))
                    continue;
                if (!frame.contains(x, y)) {
                    ++outside;
                    continue;
                }
                ++inside;
                // Compares the ring's colour with what the same pixel shows without the ring, so
                // the contrast is measured against the capsule itself. A pixel counts from a ratio
                // of 3.
                readable += contrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y)) >= 3 ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0) << "a ring drawn round the button";
        // The bound is the length of the frame's four sides, so a few changed pixels or a partial
        // outline do not pass. For a button of 20 by 20 it is 80, while a closed line one pixel
        // wide along the edge covers 76.
        EXPECT_GT(inside, 2 * (frame.width() + frame.height()));
        // The ring's solid pixels (not its anti-aliased edge) stand out from the capsule.
        EXPECT_GE(readable, inside / 2);
        // Square themes: the ring reaches into the button's corner.
        if (preset == AppThemePreset::pixelArt) {
            // Two pixels in from the corner, a rounded ring would leave the capsule as it was; a
            // square one changes this pixel.
            EXPECT_NE(focused.pixel(frame.left() + 2, frame.top() + 2),
                      plain.pixel(frame.left() + 2, frame.top() + 2));
        }
    }
}

TEST(DetailKeys, ReturnAndSpacePressTheFocusedControl) {
    DetailHarness harness(resultOf(fullGroup(2)));
    // Return goes to the first variant's copy button, which has the focus since the overlay
    // opened.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(harness.clipboard().texts, QStringList{u"tar -czf backup-1.tgz folder/"_qs});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab has moved on to the second variant, so Space copies that one's command and Return and
    // Space are each tested on a different button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(harness.clipboard().texts.size(), 2);
    EXPECT_EQ(harness.clipboard().texts.last(), u"tar -czf backup-2.tgz folder/"_qs);
    // On the close button Return closes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Checked first because Return on a copy button would copy and leave the overlay open, and the
    // failure below would then mislead.
    ASSERT_EQ(QApplication::focusWidget(), harness.overlay().closeButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(harness.model().search().detailResult().has_value());
}

TEST(DetailKeys, WithoutCopyControlsTheCloseButtonHasTheFocus) {
    TavrineItem item = fullCommand();
    // The description, the expected output and the notes are still shown, but none of them has a
    // control that takes the first focus.
    item.command.reset();
    DetailHarness harness(resultOf(item));
    EXPECT_EQ(QApplication::focusWidget(), harness.overlay().closeButton());
}

TEST(DetailKeys, TabBringsAScrolledControlIntoView) {
    DetailHarness harness(resultOf(fullGroup(14)));
    // Backwards from the first control: the close button, then the last variant's copy button.
    tabOrder(2, true);
    // Unlike the scrolling test above, nothing here scrolls the body by hand: moving the focus
    // must do it.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, harness.find(u"detailVariant:V14"_qs)->findChild<CommandLineCapsule*>()->copyButton());
    // Both edges are measured in the viewport, so a button that is only partly scrolled into view
    // fails.
    const QPoint top = focused->mapTo(harness.overlay().body()->viewport(), QPoint(0, 0));
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(top.y() + focused->height(), harness.overlay().body()->viewport()->height());
}

// Copy confirmation

TEST(CopyConfirmation, LastsFromThePressFor900Milliseconds) {
    DetailHarness harness(resultOf(fullCommand()));
    auto* capsule = harness.find<CommandLineCapsule>(u"commandCapsule"_qs);
    SymbolButton* button = capsule->copyButton();
    EXPECT_EQ(button->toolTip(), u"Copy command"_qs);
    EXPECT_EQ(button->symbol(), u"doc.on.doc"_qs);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(capsule->copied());
    EXPECT_EQ(button->toolTip(), u"Copied"_qs);
    EXPECT_EQ(button->symbol(), u"checkmark"_qs);
    // The harness's clock moves only when told to, so 899 ms pass without any waiting and the last
    // millisecond can be tested apart.
    harness.clock().advance(899ms);
    EXPECT_TRUE(capsule->copied());
    // Now at exactly 900 ms. The clock fires calls due at or before the time it reaches, so the
    // confirmation ends on this step.
    harness.clock().advance(1ms);
    EXPECT_FALSE(capsule->copied());
    EXPECT_EQ(button->toolTip(), u"Copy command"_qs);
    EXPECT_EQ(button->symbol(), u"doc.on.doc"_qs);
}

TEST(CopyConfirmation, ALaterPressCopiesAgainButEndsWithTheFirstTimer) {
    DetailHarness harness(resultOf(fullCommand()));
    auto* capsule = harness.find<CommandLineCapsule>(u"commandCapsule"_qs);
    auto press = [&] { QTest::mouseClick(capsule->copyButton(), Qt::LeftButton); };
    press();
    harness.clock().advance(500ms);
    // Pressed at 500 ms, while the confirmation still shows: the text is copied a second time and
    // another reset falls due at 1400 ms, but the one due at 900 ms stays.
    press();
    EXPECT_EQ(harness.clipboard().texts.size(), 2);
    harness.clock().advance(400ms); // 900 ms
    EXPECT_FALSE(capsule->copied());
    harness.clock().advance(100ms); // 1000 ms
    // At 1000 ms the confirmation has ended, so this press starts it again, with the second
    // press's reset still 400 ms away.
    press();
    EXPECT_TRUE(capsule->copied());
    harness.clock().advance(399ms); // 1399 ms
    EXPECT_TRUE(capsule->copied());
    harness.clock().advance(1ms); // 1400 ms: the second press's timer ends it
    EXPECT_FALSE(capsule->copied());
    // Runs on to 2400 ms, past 1900 ms, where a reset of the third press would fall due; it must
    // not bring the confirmation back.
    harness.clock().advance(1000ms);
    EXPECT_FALSE(capsule->copied());
}

TEST(CopyConfirmation, ATimerOfAClosedOverlayChangesNothing) {
    // Held by pointer and used after the overlay is gone: its clock and its clipboard outlive the
    // overlay.
    auto harness = std::make_unique<DetailHarness>(resultOf(fullCommand()));
    QTest::mouseClick(harness->find<CommandLineCapsule>(u"commandCapsule"_qs)->copyButton(), Qt::LeftButton);
    const QStringList copied = harness->clipboard().texts;
    // The overlay is a child of the host. Its destructor takes it out of the host's children, so
    // the harness does not delete it a second time when it goes.
    delete &harness->overlay();
    harness->clock().advance(900ms);
    // The confirmation's reset was due, found its button gone and did nothing; under the sanitizers a
    // call into the deleted overlay would also fail here.
    EXPECT_EQ(harness->clock().dropped(), 1);
    EXPECT_EQ(harness->clipboard().texts, copied);
}

} // namespace
} // namespace tavrine::testing
