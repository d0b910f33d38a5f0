/*
 * Draws a set of made-up results, one row per turn of the event loop, into pictures that are
 * thrown away, so that the set-up and painting of rows has already run once before real results
 * need it. start() begins at the first sample, and drawNext() books its own next turn until the
 * samples run out. A generation number ties each booked turn to the start() that caused it.
 */
#include "ui/panel/RowWarmUp.h"

#include "ui/panel/SearchResultRow.h"

#include <QImage>
#include <QLayout>
#include <QTimer>

namespace tavrine {

namespace {

// `at` and `length` count characters of `text`: 7 and 4 mark "logs" in "Follow logs".
SearchMatch match(SearchField field, const QString& text, qsizetype at, qsizetype length) {
    return SearchMatch(field, std::nullopt, text, {SearchTextRange{at, length}});
}

SearchResult sample(TavrineItem item, std::vector<SearchMatch> matches) {
    item.id = u"warm-up:"_qs + item.name;
    item.sourcePath = u"/warm-up/"_qs + item.name + u".md"_qs;
    item.relativePath = item.name + u".md"_qs;
    SearchResult result;
    result.id = item.id;
    // Read before the moves below, which leave `item` and `matches` without dependable content.
    // Without matches the item's name stands in.
    result.matchedText =
        matches.empty() ? item.name.toString() : matches.front().label + u": "_qs + matches.front().text;
    result.item = std::move(item);
    result.matches = std::move(matches);
    return result;
}

} // namespace

// The samples differ in type and in what they fill in, so that different parts of a row get drawn:
// tags and a display, four variants, a bug's workaround, a script's body, and notes with and
// without a match.
std::vector<SearchResult> warmUpResults() {
    std::vector<SearchResult> results;
    TavrineItem command;
    command.type = TavrineItemType::command;
    command.name = u"Follow logs"_qs;
    command.command = u"tail -f /var/log/syslog | grep -i \"error\" > out.txt"_qs;
    command.tags = {u"logs"_qs, u"debugging"_qs};
    command.topics = {u"Linux"_qs};
    command.display = TavrineDisplay{u"Ops"_qs, u"terminal"_qs, std::nullopt, std::nullopt, u"green"_qs};
    results.push_back(sample(command, {match(SearchField::name, command.name, 7, 4),
                                       match(SearchField::tags, u"@logs @debugging"_qs, 1, 4)}));
    TavrineItem group;
    group.type = TavrineItemType::commandGroup;
    group.name = u"Compose lifecycle"_qs;
    for (const QString& name : {u"Start"_qs, u"Rebuild"_qs, u"Status"_qs, u"Stop"_qs})
        group.commands.push_back(
            TavrineCommand{name.toLower(), name, u"docker compose "_qs + name.toLower(), {}});
    results.push_back(sample(group, {match(SearchField::commandName, u"Status"_qs, 0, 3),
                                     match(SearchField::description, u"Start and stop"_qs, 0, 5)}));
    TavrineItem bug;
    bug.type = TavrineItemType::bug;
    bug.name = u"Login fails"_qs;
    bug.bugID = u"AUTH-1"_qs;
    bug.workaround = u"Clear the token cache."_qs;
    results.push_back(sample(bug, {match(SearchField::workaround, bug.workaround, 10, 5)}));
    TavrineItem script;
    script.type = TavrineItemType::script;
    script.name = u"Nightly backup"_qs;
    script.scriptLanguage = u"python"_qs;
    script.description = u"Copies the data folder"_qs;
    results.push_back(sample(script, {match(SearchField::scriptBody, u"rsync -a ~/data"_qs, 0, 5)}));
    TavrineItem note;
    note.type = TavrineItemType::note;
    note.name = u"Networking"_qs;
    note.notes = u"Bridge networks are the default."_qs;
    results.push_back(sample(note, {match(SearchField::notes, note.notes, 0, 6)}));
    TavrineItem plainNote = note;
    plainNote.name = u"Checklist"_qs;
    plainNote.notes = u"Tag, build, test, announce."_qs;
    results.push_back(sample(plainNote, {}));
    return results;
}

// next_ starts past the last sample, so there is nothing to draw until start() resets it.
RowWarmUp::RowWarmUp(QWidget* host)
    : QObject(host)
    , host_(host)
    , samples_(warmUpResults())
    , next_(samples_.size()) {}

void RowWarmUp::start(AppFontPreset fontPreset) {
    fontPreset_ = fontPreset;
    next_ = 0;
    // If start() is called twice before the timer fires, the first callback holds 1 while
    // generation_ is 2, and it does nothing. Otherwise two chains would run side by side, both
    // advancing next_.
    const int generation = ++generation_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_)
            drawNext();
    });
}

void RowWarmUp::drawNext() {
    if (!host_ || next_ >= samples_.size())
        return;
    {
        // The row is a child of the host but lives only in this block, so it is gone before the
        // next turn.
        SearchResultRow row(host_);
        row.setAttribute(Qt::WA_DontShowOnScreen);
        row.setResult(samples_[next_], TypeBadgeDefaults::builtIn(), fontPreset_);
        // Only the first sample is drawn selected, so both looks are covered.
        row.setSelected(next_ == 0);
        // A host 600 wide gives 560; one 400 wide gives the minimum of 480. The width comes first
        // because the height of wrapped text follows from it.
        const int width = std::max(480, host_->width() - 40);
        row.resize(width, row.layout()->totalHeightForWidth(width));
        row.layout()->activate();
        QImage picture(row.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        row.render(&picture);
    }
    ++next_;
    const int generation = generation_;
    // Going back to the event loop between rows lets waiting input and paints run first.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == generation_)
            drawNext();
    });
}

} // namespace tavrine
