// The list keeps its rows from answer to answer: a row handed another entry, of another kind, must
// look as a row made for that entry does, badges, previews and layout included.

#include "PanelTestSupport.h"

#include "ui/badges/BadgePill.h"
#include "ui/badges/BadgeStack.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/SearchResultRow.h"
#include "ui/theme/ThemeScope.h"

#include <QLayout>
#include <QVBoxLayout>

namespace tavrine::testing {
namespace {

// Shows two search answers of different kinds and lengths one after the other in a ResultsList and
// compares the outcome with a list that has seen only the latest answer. The entries are built in
// code with fixed ids, and ListHost fixes theme, colour scheme and size, so that two hosts can be
// compared pixel for pixel. ListHost::show fills the list, selects the first row, asks for every
// row and lets the layout settle; geometry and pictures are read after that. The last test calls
// setResults directly instead, because it needs the positions from before any event runs.
SearchResult resultOf(const TavrineItem& item, const QString& field, qsizetype at, qsizetype length,
                      SearchField kind = SearchField::name) {
    SearchResult result;
    result.id = item.id;
    result.item = item;
    result.matchedText = item.name;
    result.matches.emplace_back(kind, std::nullopt, field, std::vector<SearchTextRange>{{at, length}});
    return result;
}

// Both paths follow from the id: "a1" gives "/library/a1.md" and "a1.md". Distinct ids therefore
// keep the entries of the two answers apart.
TavrineItem withID(TavrineItem item, const QString& id) {
    item.id = id;
    item.sourcePath = u"/library/"_qs + id + u".md"_qs;
    item.relativePath = id + u".md"_qs;
    return item;
}

std::vector<SearchResult> firstAnswer() {
    const TavrineItem command = withID(
        commandItem(u"Follow logs"_qs, u"tail -f /var/log/syslog"_qs, {u"logs"_qs, u"ops"_qs}), u"a1"_qs);
    // The order of the answer matters: this entry becomes row 1, whose pills the reuse test
    // counts.
    TavrineItem labelled = withID(commandItem(u"Restart web"_qs, u"systemctl restart nginx"_qs), u"a2"_qs);
    labelled.display = TavrineDisplay{u"Acme"_qs, std::nullopt, std::nullopt, std::nullopt, u"teal"_qs};
    const TavrineItem note =
        withID(noteItem(u"Bridges"_qs, u"Bridge networks are the default.\nA second line of the note."_qs),
               u"a3"_qs);
    const TavrineItem script =
        withID(scriptItem(u"Nightly backup"_qs, u"python"_qs, u"Copies the data"_qs), u"a4"_qs);
    return {resultOf(command, command.name, 0, 3), resultOf(labelled, labelled.name, 0, 4),
            resultOf(note, note.name, 0, 2), resultOf(script, script.name, 0, 5)};
}

// Five entries against four, and each of the first four positions changes its kind: command to
// bug, command to group, note to command, script to note. Going from one answer to the other thus
// refills rows and also changes their number.
std::vector<SearchResult> secondAnswer() {
    const TavrineItem bug =
        withID(bugItem(u"Daemon hangs"_qs, u"BUG-7"_qs, u"restart the daemon"_qs), u"b1"_qs);
    const TavrineItem group = withID(groupItem(u"Compose"_qs, {{u"Start"_qs, u"docker compose up -d"_qs},
                                                               {u"Stop"_qs, u"docker compose down"_qs}}),
                                     u"b2"_qs);
    const TavrineItem command =
        withID(commandItem(u"List ports and the processes that hold them open"_qs, u"ss -tlnp"_qs), u"b3"_qs);
    const TavrineItem note = withID(noteItem(u"Checklist"_qs, u"Tag, build, test, announce."_qs), u"b4"_qs);
    const TavrineItem script = withID(scriptItem(u"Rotate"_qs, u"bash"_qs, u"Rotates the logs"_qs), u"b5"_qs);
    // Ranges are offset and length: 0 and 7 mark "restart" in the workaround rather than in the
    // name, and 5 and 5 mark "ports" in the long command name.
    return {resultOf(bug, u"restart the daemon"_qs, 0, 7, SearchField::workaround),
            resultOf(group, group.name, 0, 3), resultOf(command, command.name, 5, 5),
            resultOf(note, note.name, 0, 5), resultOf(script, script.name, 0, 3)};
}

// A list on a themed host of a panel's width.
struct ListHost {
    QWidget host;
    // Created without a parent; adding it to the layout makes it a child of host, which then
    // deletes it.
    ResultsList* list;

    explicit ListHost(AppThemePreset preset) {
        ThemeScope* scope = ThemeScope::attach(&host);
        scope->setInheritedColorScheme(ColorScheme::light);
        scope->setPreset(preset);
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        list = new ResultsList;
        list->setThemePreset(preset);
        // Wherever the pointer stands, no row is tinted as hovered.
        list->content()->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(list);
        // Row geometry depends on the width and the pictures on the whole size, so hosts that are
        // compared must share both.
        host.resize(720, 900);
        host.show();
        QCoreApplication::processEvents();
    }

    void show(const std::vector<SearchResult>& results) {
        list->setResults(results, TypeBadgeDefaults::builtIn(), AppFontPreset::systemDefault);
        list->setSelectedIndex(0, ResultsList::Scroll::none);
        // The returned rows are dropped on purpose: the call itself matters, so that each row has
        // been asked for before anything is measured or drawn.
        for (int i = 0; i < list->rowCount(); ++i)
            list->row(i);
        // Posted layout requests run first; activate then carries out whatever the host's layout
        // still has pending, so later reads see final positions.
        QCoreApplication::processEvents();
        host.layout()->activate();
    }

    QImage picture() { return host.grab().toImage(); }
};

TEST(ResultsListReuse, RowsHandedANewAnswerLookAsRowsMadeForIt) {
    for (const AppThemePreset preset : {AppThemePreset::nativeGlass, AppThemePreset::pixelArt}) {
        ListHost reused(preset);
        reused.show(firstAnswer());
        reused.show(secondAnswer());
        ListHost fresh(preset);
        fresh.show(secondAnswer());
        // Stops the test here on a mismatch, since the loop below uses one index for both lists.
        ASSERT_EQ(reused.list->rowCount(), fresh.list->rowCount());
        for (int i = 0; i < fresh.list->rowCount(); ++i) {
            // Geometry and pill counts come before the picture because they name the row that
            // differs, while a picture only tells that something does.
            EXPECT_EQ(reused.list->row(i)->geometry(), fresh.list->row(i)->geometry()) << i;
            EXPECT_EQ(reused.list->row(i)->badgeStack()->pills().size(),
                      fresh.list->row(i)->badgeStack()->pills().size())
                << i;
        }
        EXPECT_EQ(reused.picture(), fresh.picture()) << rawValue(preset).toStdString();

        // And back: the labelled entry's identity pill comes again.
        reused.show(firstAnswer());
        ListHost first(preset);
        first.show(firstAnswer());
        // A fixed number rather than a comparison: a pill missing from both lists would leave
        // their pictures equal.
        EXPECT_EQ(reused.list->row(1)->badgeStack()->pills().size(), 2);
        EXPECT_EQ(reused.picture(), first.picture()) << rawValue(preset).toStdString();
    }
}

// Returns copies of the rectangles, so a snapshot keeps its values when the layout moves the rows
// later.
std::vector<QRect> rowGeometries(const ResultsList& list) {
    std::vector<QRect> rows;
    for (int i = 0; i < list.rowCount(); ++i)
        rows.push_back(list.row(i)->geometry());
    return rows;
}

TEST(ResultsListReuse, RowsStandInPlaceAsSoonAsTheyHoldTheirEntries) {
    // Filling rows holds the list's layout back; the rows it hands out must stand where they belong
    // all the same, before any event is processed: scrolling to a row reads where it stands.
    ListHost host(AppThemePreset::nativeGlass);
    // Fills the list once, so that the next answer meets rows already in use.
    host.show(firstAnswer());
    host.list->setResults(secondAnswer(), TypeBadgeDefaults::builtIn(), AppFontPreset::systemDefault);
    const std::vector<QRect> atOnce = rowGeometries(*host.list);
    QCoreApplication::processEvents();
    host.host.layout()->activate();
    // If the rows had only been placed by the events or the activation in between, the earlier
    // snapshot would differ here.
    EXPECT_EQ(atOnce, rowGeometries(*host.list));
}

} // namespace
} // namespace tavrine::testing
