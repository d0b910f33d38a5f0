/*
 * Turns plugin records, statuses and times into the words and symbol names the page shows. The
 * functions share no state and call no manager; the dates alone depend on the default locale. The
 * switches over an enumeration name each case and leave one to the code after the switch, so there
 * is a result on every path. The trigger summary goes furthest, falling back step by step from the
 * schedule override to the declared text.
 */
#include "model/plugins/PluginPageTexts.h"

#include "model/CountedNoun.h"
#include "model/plugins/PluginAutomationRules.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace tavrine::pluginpage {

QString pausedHeadline(qsizetype pluginCount) {
    if (pluginCount == 0)
        return u"No plugins installed"_qs;
    return countedNoun(pluginCount, u"plugin"_qs, u"plugins"_qs) + u" saved and inactive"_qs;
}

namespace {

// The locale's long date without its weekday and with abbreviated month names: the medium style
// the locale would choose, which Qt does not offer.
QString mediumDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Takes the weekday with the separators after it, up to the next day, month or year letter:
    // "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy", and the replacement below makes that "MMM d,
    // yyyy".
    static const QRegularExpression weekday(u"d{4}[^dMy]*"_qs);
    format.remove(weekday);
    format.replace(u"MMMM"_qs, u"MMM"_qs);
    return format.trimmed();
}

} // namespace

QString dateText(Timestamp instant, const QTimeZone& zone) {
    const QLocale locale;
    // Timestamps count seconds and Qt wants milliseconds: 1.5 becomes 1500. The cast drops any
    // fraction of a millisecond.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(instant * 1000.0), zone);
    // The short time without seconds, which some locales' short formats carry.
    static const QRegularExpression seconds(u"[^Hhm]?s+"_qs);
    // The pattern takes the seconds with one separator before them, so "HH:mm:ss" becomes "HH:mm".
    // Hour and minute letters are excluded from that separator, so they are not lost.
    QString time = locale.timeFormat(QLocale::ShortFormat);
    time.remove(seconds);
    return locale.toString(local, mediumDateFormat(locale)) + u", "_qs +
           locale.toString(local.time(), time.trimmed());
}

RunStatusLook runStatusLook(PluginRunStatus status) {
    // The word comes from the raw value for each status alike; the switch picks just the symbol
    // and tint.
    const QString word = automation::titleCaseWords(rawValue(status));
    switch (status) {
    case PluginRunStatus::succeeded:
        return {u"checkmark.circle.fill"_qs, Tint::green, word};
    case PluginRunStatus::failed:
        return {u"xmark.circle.fill"_qs, Tint::red, word};
    case PluginRunStatus::timedOut:
        return {u"clock.badge.exclamationmark"_qs, Tint::orange, word};
    case PluginRunStatus::cancelled:
        return {u"stop.circle.fill"_qs, Tint::secondary, word};
    case PluginRunStatus::skipped:
        return {u"arrow.right.to.line.compact"_qs, Tint::secondary, word};
    case PluginRunStatus::blocked:
        break;
    }
    return {u"hand.raised.fill"_qs, Tint::secondary, word};
}

QString durationText(const PluginRunRecord& run) {
    // The timestamps are in seconds, so their difference needs no scaling: a run from 10.0 to 12.5
    // reads "2.50s".
    return QString::asprintf("%.2fs", run.finishedAt - run.startedAt);
}

QString capabilitySymbol(PluginCapability capability) {
    switch (capability) {
    case PluginCapability::libraryRead:
        return u"books.vertical"_qs;
    case PluginCapability::libraryWrite:
        return u"square.and.pencil"_qs;
    case PluginCapability::userSelectedFiles:
        return u"folder"_qs;
    case PluginCapability::network:
        return u"network"_qs;
    case PluginCapability::clipboard:
        return u"doc.on.clipboard"_qs;
    case PluginCapability::notifications:
        return u"bell"_qs;
    case PluginCapability::ai:
        return u"sparkles"_qs;
    case PluginCapability::automation:
        break;
    }
    return u"clock.arrow.2.circlepath"_qs;
}

QString triggerSymbol(PluginTriggerEvent event) {
    switch (event) {
    case PluginTriggerEvent::manual:
        return u"hand.tap"_qs;
    case PluginTriggerEvent::appLaunch:
        return u"power"_qs;
    case PluginTriggerEvent::libraryChanged:
        return u"books.vertical"_qs;
    case PluginTriggerEvent::scheduled:
        break;
    }
    return u"clock"_qs;
}

// Non-scheduled events have fixed sentences. For a scheduled trigger the override is tested first,
// as it replaces the declared schedule even when that one is missing or does not parse.
QString triggerSummary(const PluginAutomationDescriptor& automation) {
    switch (automation.trigger.event) {
    case PluginTriggerEvent::manual:
        return u"Runs manually."_qs;
    case PluginTriggerEvent::appLaunch:
        return u"Runs after Tavrine starts and its launch delay has elapsed."_qs;
    case PluginTriggerEvent::libraryChanged:
        return u"Runs after a successful library rescan and quiet period."_qs;
    case PluginTriggerEvent::scheduled:
        break;
    }
    if (automation.state.scheduleOverride)
        return automation.state.scheduleOverride->formatted();
    if (!automation.trigger.schedule)
        return u"Runs on its declared schedule."_qs;
    try {
        return PluginAutomationSchedule::parse(*automation.trigger.schedule).formatted();
    } catch (const PluginAutomationScheduleError&) {
        // A declared schedule that does not parse is shown as written, so the parse error does not
        // reach the page.
        return *automation.trigger.schedule;
    }
}

} // namespace tavrine::pluginpage
