// What a result row shows for each kind of entry, its badges, and how matches are drawn.

#include "PanelTestSupport.h"

#include "ui/badges/BadgePill.h"
#include "ui/badges/BadgeStack.h"
#include "ui/badges/BugIDBadge.h"
#include "ui/badges/InlineBadge.h"
#include "ui/badges/ScriptLanguagePill.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/RowPreviews.h"
#include "ui/panel/SearchResultRow.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/text/HighlightedText.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/ThemeScope.h"

#include <QLayout>
#include <QScrollBar>
#include <QTest>

namespace tavrine::testing {
namespace {

// Takes a start and a length, while the ranges read back from the labels are start and end: 9 with
// length 4 comes back as {9, 13}.
SearchMatch match(SearchField field, const QString& text, qsizetype at, qsizetype length) {
    return SearchMatch(field, std::nullopt, text, {SearchTextRange{at, length}});
}

// Without a matched text the entry's name stands in. Pass one where the row's preview depends on
// it, as the bug test does.
SearchResult resultOf(const TavrineItem& item, std::vector<SearchMatch> matches, QString matchedText = {}) {
    SearchResult result;
    result.id = item.id;
    result.item = item;
    result.matches = std::move(matches);
    result.matchedText = matchedText.isEmpty() ? item.name.toString() : matchedText;
    return result;
}

// A row on a themed host, laid out at a panel's width.
struct RowHost {
    // The host owns the row as its child widget, so the plain row pointer is valid as long as this
    // struct and needs no delete.
    QWidget host;
    SearchResultRow* row;

    explicit RowHost(const SearchResult& result, AppThemePreset preset = AppThemePreset::nativeGlass) {
        // Scheme and preset are set on the host before the row is created under it, so the row
        // starts out in the theme under test.
        ThemeScope* scope = ThemeScope::attach(&host);
        scope->setInheritedColorScheme(ColorScheme::light);
        scope->setPreset(preset);
        row = new SearchResultRow(&host);
        row->setResult(result, TypeBadgeDefaults::builtIn(), AppFontPreset::systemDefault);
        host.resize(720, 400);
        // The height comes from the layout at a width of 720, so the result must be set first: the
        // contents decide how tall the row is.
        row->resize(720, row->layout()->totalHeightForWidth(720));
        host.show();
        // Lets the show and any pending layout take effect before a test reads geometry or
        // visibility.
        QCoreApplication::processEvents();
    }
};

TEST(ResultRow, ACommandShowsItsCapsuleAndOneFurtherMatchedField) {
    // The two spaces after "docker" are deliberate. In the raw command "logs" starts at 8, in the
    // collapsed text at 7, so the raw offset would mark the wrong characters there.
    const TavrineItem item =
        commandItem(u"Follow logs"_qs, u"docker  logs -f web"_qs, {u"docker"_qs, u"logs"_qs});
    RowHost host(resultOf(item, {match(SearchField::commandBody, u"docker  logs -f web"_qs, 8, 4),
                                 match(SearchField::tags, u"@docker @logs"_qs, 9, 4)}));
    SearchResultRow* row = host.row;
    // The capsule is checked for null before use, as are the matched field and the previews in
    // these tests.
    ASSERT_NE(row->commandCapsule(), nullptr);
    EXPECT_TRUE(row->commandCapsule()->isVisible());
    // Words joined by single spaces; the command match does not mark the collapsed text.
    EXPECT_EQ(row->commandCapsule()->commandLine()->shownText(), u"docker logs -f web"_qs);
    ASSERT_NE(row->matchedField(), nullptr);
    EXPECT_TRUE(row->matchedField()->isVisible());
    EXPECT_EQ(row->matchedField()->label()->text(), u"TAGS"_qs);
    EXPECT_EQ(row->tagLine()->text(), u"@docker @logs"_qs);
    // In "@docker @logs" the second tag's name starts at 9 after its "@", and four letters end at
    // 13.
    EXPECT_EQ(row->tagLine()->ranges(), (std::vector<text::TextRange>{{9, 13}}));
    EXPECT_EQ(row->locationLabel()->text(), u"Commands"_qs);
    EXPECT_EQ(row->locationLabel()->symbol(), u"folder"_qs);
    // Both badges exist as hidden widgets on a command's row, so they are asked directly, without
    // a null check.
    EXPECT_FALSE(row->bugIDBadge()->isVisible());
    EXPECT_FALSE(row->variantsBadge()->isVisible());
}

// Only three of the five variants are shown. The matching one, fourth in the entry, moves to the
// front; the others keep their order, so "Start" and "Rebuild" follow and two are left for the "+2
// more" label.
TEST(ResultRow, AGroupShowsItsBestVariantsAndHowManyItLeavesOut) {
    const TavrineItem item = groupItem(u"Compose"_qs, {{u"Start"_qs, u"docker compose up -d"_qs},
                                                       {u"Rebuild"_qs, u"docker compose build"_qs},
                                                       {u"Status"_qs, u"docker compose ps"_qs},
                                                       {u"Tail logs"_qs, u"docker compose logs -f"_qs},
                                                       {u"Stop"_qs, u"docker compose down"_qs}});
    // "logs" starts at 5 in "Tail logs" and is four long, which the variant's name shows as {5,
    // 9}.
    RowHost host(resultOf(item, {match(SearchField::commandName, u"Tail logs"_qs, 5, 4)}));
    SearchResultRow* row = host.row;
    EXPECT_TRUE(row->variantsBadge()->isVisible());
    EXPECT_EQ(row->variantsBadge()->text(), u"5 variants"_qs);
    CommandGroupPreview* group = row->groupPreview();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->shownCount(), 3);
    EXPECT_EQ(group->variantName(0)->text(), u"Tail logs"_qs);
    EXPECT_EQ(group->variantName(0)->ranges(), (std::vector<text::TextRange>{{5, 9}}));
    EXPECT_EQ(group->variantName(1)->text(), u"Start"_qs);
    EXPECT_EQ(group->variantName(2)->text(), u"Rebuild"_qs);
    // The command has to move along with its name, so the first capsule holds the fourth variant's
    // command.
    EXPECT_EQ(group->variantCommand(0)->commandLine()->shownText(), u"docker compose logs -f"_qs);
    EXPECT_TRUE(group->moreLabel()->isVisible());
    EXPECT_EQ(group->moreLabel()->text(), u"+2 more"_qs);
}

TEST(ResultRow, ABugShowsItsIDAndTheLabelledPartThatMatched) {
    const TavrineItem item = bugItem(u"Daemon hangs"_qs, u"BUG-7"_qs, u"restart the daemon"_qs);
    // The matched text carries the "Workaround: " prefix, but the match counts from the start of
    // the bare workaround. The preview shows the label apart from the text, so "restart" stays at
    // {0, 7}.
    RowHost host(resultOf(item, {match(SearchField::workaround, u"restart the daemon"_qs, 0, 7)},
                          u"Workaround: restart the daemon"_qs));
    SearchResultRow* row = host.row;
    EXPECT_TRUE(row->bugIDBadge()->isVisible());
    EXPECT_EQ(row->bugIDBadge()->text(), u"BUG-7"_qs);
    ASSERT_NE(row->bugPreview(), nullptr);
    EXPECT_EQ(row->bugPreview()->label()->text(), u"WORKAROUND"_qs);
    EXPECT_EQ(row->bugPreview()->text()->text(), u"restart the daemon"_qs);
    EXPECT_EQ(row->bugPreview()->text()->ranges(), (std::vector<text::TextRange>{{0, 7}}));
    // The preview already shows the match, so the matched field must not repeat it. It may be
    // absent or merely hidden; both count.
    EXPECT_TRUE(row->matchedField() == nullptr || !row->matchedField()->isVisible());
}

TEST(ResultRow, AScriptShowsItsLanguageAndDescription) {
    // The spaces around the language are there to be trimmed; the pill also shows it in capitals.
    const TavrineItem item = scriptItem(u"Nightly backup"_qs, u" Python "_qs, u"Copies the data"_qs);
    RowHost host(resultOf(item, {match(SearchField::name, item.name, 0, 7)}));
    SearchResultRow* row = host.row;
    EXPECT_TRUE(row->languagePill()->isVisible());
    EXPECT_EQ(row->languagePill()->text(), u"PYTHON"_qs);
    ASSERT_NE(row->descriptionText(), nullptr);
    EXPECT_EQ(row->descriptionText()->text(), u"Copies the data"_qs);
    // A script's description may grow to 40; a note's text, tested further down, may grow to 48.
    EXPECT_EQ(row->descriptionText()->maxHeight(), 40);
    EXPECT_TRUE(row->matchedField() == nullptr || !row->matchedField()->isVisible());
}

TEST(ResultRow, AnEntryWithoutItsPreviewTextShowsNoEmptyBox) {
    // Three ways to have nothing to show: a script with no description, a note whose text is only
    // spaces, and a script whose description is spaces and a line break. Blank text has to count
    // as no text.
    for (const TavrineItem& item :
         {scriptItem(u"Nightly backup"_qs, u"python"_qs, {}), noteItem(u"Empty"_qs, u"  "_qs, {}),
          scriptItem(u"Spaced"_qs, u"python"_qs, u" \n "_qs)}) {
        RowHost host(resultOf(item, {match(SearchField::name, item.name, 0, 5)}));
        SearchResultRow* row = host.row;
        EXPECT_TRUE(row->descriptionText() == nullptr || !row->descriptionText()->isVisible())
            << item.name.toString().toStdString();
    }
}

// A match in the notes takes the place of the preview text, even though this entry has a
// description. With no match and no description, the row falls back to the notes themselves.
TEST(ResultRow, ANoteShowsItsOwnMatchOrElseItsText) {
    const TavrineItem note = noteItem(u"Bridges"_qs, u"Bridge networks are the default."_qs, u"Networks"_qs);
    RowHost matched(resultOf(note, {match(SearchField::notes, note.notes, 0, 6)}));
    ASSERT_NE(matched.row->matchedField(), nullptr);
    EXPECT_TRUE(matched.row->matchedField()->isVisible());
    EXPECT_EQ(matched.row->matchedField()->label()->text(), u"NOTES"_qs);
    EXPECT_TRUE(matched.row->descriptionText() == nullptr || !matched.row->descriptionText()->isVisible());

    const TavrineItem bare = noteItem(u"Checklist"_qs, u"Tag, build, announce."_qs);
    RowHost plain(resultOf(bare, {}));
    ASSERT_NE(plain.row->descriptionText(), nullptr);
    EXPECT_TRUE(plain.row->descriptionText()->isVisible());
    EXPECT_EQ(plain.row->descriptionText()->text(), u"Tag, build, announce."_qs);
    EXPECT_EQ(plain.row->descriptionText()->maxHeight(), 48);
}

TEST(ResultRow, AnEntryWithoutTopicsShowsItsPath) {
    TavrineItem item = noteItem(u"Loose"_qs, u"text"_qs);
    // The entry maker sets the folder as topic, so it has to be cleared to reach the fallback. The
    // label then shows the path, with a document symbol in place of the folder.
    item.topics.clear();
    item.relativePath = u"loose.md"_qs;
    RowHost host(resultOf(item, {}));
    EXPECT_EQ(host.row->locationLabel()->text(), u"loose.md"_qs);
    EXPECT_EQ(host.row->locationLabel()->symbol(), u"doc.text"_qs);
    EXPECT_FALSE(host.row->tagLine()->isVisible());
}

// A bug ID of 260 characters without a space: its badge is cut with an ellipsis, no row grows past
// the list, every row keeps its right end, the bug's name keeps half its line, and Return still
// copies the whole ID.
TEST(ResultRow, ALongBugIDIsCutAndNoRowGrowsPastTheList) {
    // The prefix has 30 characters and 230 more follow, with no space where the text could wrap.
    const QString longID = u"REGISTRY-PUSH-DIGEST-MISMATCH-"_qs + QString(230, u'a');
    TavrineItem bug = bugItem(u"Registry push fails with a digest mismatch"_qs, longID, u"push again"_qs);
    // No other field of the bug contains "docker"; without this tag the query would find two rows
    // instead of three.
    bug.tags = {u"docker"_qs};
    PanelHarness harness(
        {{commandItem(u"Follow docker logs"_qs, u"docker logs -f web"_qs, {u"docker"_qs}), bug,
          commandItem(u"Prune docker images"_qs, u"docker image prune"_qs, {u"docker"_qs})}});
    harness.type(u"docker"_qs);
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 3);
    // A maximum of 0 means there is nothing to scroll sideways to: the content is no wider than
    // the viewport.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    const int shownWidth = list->viewport()->width();
    // Ranking decides where the bug lands, so its row is looked up by id; -1 means not found.
    int bugRow = -1;
    for (int index = 0; index < list->rowCount(); ++index) {
        SearchResultRow* row = list->row(index);
        EXPECT_LE(row->width(), shownWidth) << index;
        auto* more = row->findChild<QWidget*>(u"moreButton"_qs);
        // Maps the button's right edge into viewport coordinates, since the row's width alone
        // would not show that the button was pushed out of it.
        EXPECT_LE(more->mapTo(list->viewport(), QPoint(more->width(), 0)).x(), shownWidth) << index;
        if (row->result().item.id == bug.id)
            bugRow = index;
    }
    ASSERT_GE(bugRow, 0);
    SearchResultRow* row = list->row(bugRow);
    auto* badge = row->findChild<BugIDBadge*>();
    ASSERT_NE(badge, nullptr);
    // text() keeps the whole ID; only shownText() is cut to the badge's width.
    EXPECT_EQ(badge->text(), longID);
    EXPECT_TRUE(badge->shownText().endsWith(QStringLiteral("\u2026")));
    EXPECT_LE(badge->mapTo(row, QPoint(badge->width(), 0)).x(), row->width());
    // With no object name given, this takes the first highlighted text found in the row, which the
    // test treats as the name.
    auto* name = row->findChild<HighlightedText*>();
    ASSERT_NE(name, nullptr);
    // A name that needs less than a quarter of the list is only asked to have its full width, so a
    // short name does not fail the check.
    EXPECT_GE(name->width(), std::min(name->sizeHint().width(), shownWidth / 4));

    // The selection starts on row 0, so a bug in row 2 takes two presses. Each press settles
    // before the next one.
    for (int step = 0; step < bugRow; ++step)
        harness.press(Qt::Key_Down);
    harness.press(Qt::Key_Return);
    ASSERT_FALSE(harness.clipboard().texts.isEmpty());
    // The copy must be the full 260 characters, not the shortened text on the badge.
    EXPECT_EQ(harness.clipboard().texts.back(), longID);
}

TEST(ResultRow, AnIdentityLabelAddsAPillAboveTheBehaviourBadge) {
    TavrineItem plain = commandItem(u"Plain"_qs, u"true"_qs);
    RowHost one(resultOf(plain, {}));
    // An entry without a display label still has one pill, the behaviour badge; the label adds to
    // it and does not replace it.
    EXPECT_EQ(one.row->badgeStack()->pills().size(), 1);
    TavrineItem labelled = plain;
    // The spaces around the label are trimmed on the pill, which reads "Acme".
    labelled.display = TavrineDisplay{u"  Acme  "_qs, std::nullopt, std::nullopt, std::nullopt, u"teal"_qs};
    RowHost two(resultOf(labelled, {}));
    const QList<BadgePill*> pills = two.row->badgeStack()->pills();
    // Both pills are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(pills.size(), 2);
    EXPECT_EQ(pills[0]->badge().label, u"Acme"_qs);
    EXPECT_LT(pills[0]->geometry().top(), pills[1]->geometry().top());
    EXPECT_EQ(two.row->badgeStack()->width(), 84);
}

TEST(HighlightedTextDrawing, MarksMatchedCharactersOnTheHighlightFill) {
    QWidget host;
    ThemeScope* scope = ThemeScope::attach(&host);
    scope->setInheritedColorScheme(ColorScheme::light);
    scope->setPreset(AppThemePreset::nativeGlass);
    auto* text = new HighlightedText(&host);
    text->setFont(Fonts::system(20, FontWeight::regular));
    text->setText(u"matched plain"_qs, std::vector<text::TextRange>{{0, 7}});
    text->resize(text->sizeHint());
    host.resize(text->size());
    QImage picture(text->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    // DrawChildren alone leaves out the widget's own window background, so the white fill stays
    // wherever the text paints nothing.
    text->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // Yellow at 28% over white: red and green stay up, blue drops. Sampled at the top edge of the
    // line, above the glyphs.
    const QColor marked = picture.pixelColor(2, 1);
    EXPECT_GT(marked.red(), 200);
    // With no blue in the yellow, 28% over white leaves 255 × 0.72, about 184, well under this
    // limit. A plain white pixel has 255 and fails.
    EXPECT_LT(marked.blue(), 235);
    // The range ends after "matched", so the right edge lies beyond the highlight and must be
    // untouched white.
    const QColor unmarked = picture.pixelColor(text->width() - 2, 1);
    EXPECT_EQ(unmarked, QColor(Qt::white));
}

TEST(HighlightedTextDrawing, CutsALongLineWithAnEllipsis) {
    QWidget host;
    auto* text = new HighlightedText(&host);
    text->setText(u"a rather long name that will not fit"_qs, std::vector<text::TextRange>{{2, 6}});
    // Keeps the natural height and narrows only the width, so the cut comes from the missing room
    // sideways.
    text->resize(80, text->sizeHint().height());
    EXPECT_TRUE(text->displayedText().endsWith(QStringLiteral("\u2026")));
    // The cut affects only what is displayed; text() still returns the whole line.
    EXPECT_LT(text->displayedText().size(), text->text().size());
}

TEST(CommandCapsule, CopiesThroughTheRowsEntryAndConfirms) {
    PanelHarness harness({{commandItem(u"One"_qs, u"echo one"_qs), commandItem(u"Two"_qs, u"echo two"_qs)}});
    auto* list = harness.find<ResultsList>(u"resultsList"_qs);
    ASSERT_EQ(list->rowCount(), 2);
    // The second row's button, while the first row is the selected one.
    SearchResultRow* row = list->row(1);
    SymbolButton* copy = row->commandCapsule()->copyButton();
    EXPECT_EQ(copy->toolTip(), u"Copy command"_qs);
    // Clicks the button itself, so the copy must use the entry of the row it sits in and not the
    // selected one.
    QTest::mouseClick(copy, Qt::LeftButton);
    // Compares the whole list of copied texts, so a second copy or one from row 0 would fail as
    // well.
    EXPECT_EQ(harness.clipboard().texts, QStringList{row->result().item.command.value()});
    EXPECT_TRUE(row->commandCapsule()->copied());
    EXPECT_EQ(copy->toolTip(), u"Copied"_qs);
    EXPECT_EQ(copy->symbol(), u"checkmark"_qs);
    // Copying from another row leaves the selection on the first one.
    EXPECT_EQ(harness.model().search().selectedIndex(), 0);
    // The confirmation ends by itself, with no further input. The wait allows three seconds for it
    // and runs the event loop meanwhile, and the tooltip must then be back to its first text.
    EXPECT_TRUE(waitUntil([&] { return !row->commandCapsule()->copied(); }, 3000));
    EXPECT_EQ(copy->toolTip(), u"Copy command"_qs);
}

} // namespace
} // namespace tavrine::testing
