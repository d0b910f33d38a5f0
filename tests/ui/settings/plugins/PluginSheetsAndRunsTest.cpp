// The consent sheet and the custom schedule editor as the user sees them, the run rows of the
// history, and the chevron every row of the page opens by: what each shows and which keys do what.

#include "PluginPageTestSupport.h"

#include "model/plugins/PluginPageTexts.h"
#include "support/FocusedKeys.h"
#include "support/SurfaceContrast.h"
#include "ui/kit/Disclosure.h"
#include "ui/kit/DisclosureChevron.h"
#include "ui/settings/LegalDocumentView.h"
#include "ui/settings/plugins/AutomationConsentView.h"
#include "ui/settings/plugins/CustomAutomationScheduleView.h"
#include "ui/settings/plugins/PluginAutomationRow.h"
#include "ui/settings/plugins/PluginOutputBlock.h"
#include "ui/settings/plugins/PluginRow.h"
#include "ui/settings/plugins/PluginRunRow.h"
#include "ui/theme/ThemeScope.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace tavrine::testing {
namespace {

// Builds the descriptor the consent tests share: plugin px with command go, fired by trigger auto
// on a daily schedule. The callers vary just the capabilities and the trigger title, so the
// expected texts "Digest", "Write Digest" and "Daily at 09:00" come from the values set here.
PluginAutomationDescriptor descriptorWith(const QStringList& capabilities,
                                          const QString& triggerTitle = u"Nightly"_qs) {
    PluginAutomationDescriptor automation;
    automation.plugin.manifest.id = u"px"_qs;
    automation.plugin.manifest.name = u"Digest"_qs;
    // The parse result is dereferenced unchecked, so a caller has to pass raw names that
    // pluginCapabilityFromRaw knows, such as "network"; a misspelt one has no value to append.
    for (const QString& raw : capabilities)
        automation.plugin.manifest.capabilities.append(*pluginCapabilityFromRaw(raw));
    automation.command.id = u"go"_qs;
    automation.command.title = u"Write Digest"_qs;
    automation.trigger.id = u"auto"_qs;
    automation.trigger.title = triggerTitle;
    automation.trigger.event = PluginTriggerEvent::scheduled;
    automation.trigger.schedule = u"daily at 09:00"_qs;
    // The state repeats the ids of the manifest and the trigger above; change them together, or
    // the state belongs to another automation.
    automation.state.pluginID = u"px"_qs;
    automation.state.triggerID = u"auto"_qs;
    return automation;
}

// Builds the view without a sheet and looks its parts up by object name, so renaming one of those
// objects in the view breaks this test. The second half passes an empty trigger title to check
// what the headline shows instead.
TEST(AutomationConsentView, ShowsTheAccessAndWarnsOnceWhenDataMayLeave) {
    struct Case {
        QStringList capabilities;
        bool access;
        bool warns;
    };
    // The rows separate the two conditions: library.read with automation lists access without a
    // warning, while network or ai alone brings the warning. The last row has both, and must still
    // give one warning rather than two.
    for (const Case& c :
         std::initializer_list<Case>{{{}, false, false},
                                     {{u"library.read"_qs, u"automation"_qs}, true, false},
                                     {{u"network"_qs}, true, true},
                                     {{u"ai"_qs}, true, true},
                                     {{u"network"_qs, u"ai"_qs, u"automation"_qs}, true, true}}) {
        AutomationConsentView view(
            descriptorWith(c.capabilities), [] {}, [] {});
        const std::string name = c.capabilities.join(u',').toStdString();
        EXPECT_EQ(view.findChild<QWidget*>(u"approvedAccess"_qs) != nullptr, c.access) << name;
        // Counts the matches instead of testing for one, because a lookup of a single child would
        // also pass if network and ai each added their own warning.
        EXPECT_EQ(view.findChildren<QWidget*>(u"offComputerWarning"_qs).size(), c.warns ? 1 : 0) << name;
        EXPECT_NE(view.findChild<QWidget*>(u"sandboxNote"_qs), nullptr) << name;
        // One chip for each capability, matched by the "chip:" prefix of its object name: no chips
        // for the empty row, three for the last.
        EXPECT_EQ(view.findChildren<QWidget*>(QRegularExpression(u"^chip:"_qs)).size(), c.capabilities.size())
            << name;
    }
    // With no trigger title the headline falls back to the command's title, and the summary shows
    // the schedule text with a capital, "daily at 09:00" as "Daily at 09:00".
    AutomationConsentView view(
        descriptorWith({}, QString()), [] {}, [] {});
    EXPECT_EQ(view.findChild<TextLabel*>(u"consentTitle"_qs)->text(), u"Write Digest"_qs);
    EXPECT_EQ(view.findChild<TextLabel*>(u"triggerSummary"_qs)->text(), u"Daily at 09:00"_qs);
    EXPECT_EQ(view.findChild<QLabel*>(u"consentOrigin"_qs)->text(), u"Digest · Write Digest"_qs);
}

// The sentences a user reads before allowing unattended runs (the sandbox note, the warning that data may
// leave) keep 4.5:1 against what the sheet draws behind them in every theme, parchment and pixel blocks
// included.
TEST(AutomationConsentView, ItsWarningsReadOnEveryThemesSurface) {
    // Every preset runs in light, and nativeGlass a second time in dark, so the loop makes one
    // pass more than there are presets.
    QList<std::pair<AppThemePreset, ColorScheme>> themes;
    for (const AppThemePreset preset : allAppThemePresets)
        themes.append({preset, ColorScheme::light});
    themes.append({AppThemePreset::nativeGlass, ColorScheme::dark});
    for (const auto& [preset, scheme] : themes) {
        SCOPED_TRACE(rawValue(preset).toStdString() + (scheme == ColorScheme::dark ? " dark" : ""));
        QWidget anchor;
        // The scheme and preset are set on the anchor before the sheet is presented over it, so
        // the labels are measured in the theme named by the trace.
        ThemeScope* scope = ThemeScope::attach(&anchor);
        scope->setInheritedColorScheme(scheme);
        scope->setPreset(preset);
        anchor.show();
        // The network capability is needed here: without it the view has no offComputerWarning,
        // and the lookup below would stop the test.
        auto* view = new AutomationConsentView(
            descriptorWith({u"network"_qs}), [] {}, [] {});
        QPointer<Sheet> sheet = Sheet::present(&anchor, view, u"consentSheet"_qs);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        turnEventLoop();
        for (const QString& name : {u"sandboxNote"_qs, u"offComputerWarning"_qs, u"triggerSummary"_qs}) {
            auto* label = view->findChild<TextLabel*>(name);
            ASSERT_NE(label, nullptr) << name.toStdString();
            // Both values are read before the measurement because its first callback overwrites
            // them; the second puts them back, so the next label is measured on an unchanged
            // sheet.
            const AppearanceColor color = label->color();
            const bool legible = label->isLegible();
            // The first callback makes the text clear and turns its legibility treatment off,
            // which leaves just the surface behind the label to be measured. The colour to compare
            // with is passed as an argument, taken while the label still shows it.
            const double worst = worstContrastBehind(
                label, label->shownColor(),
                [&] {
                    label->setLegible(false);
                    label->setColor(AppearanceColor::clear());
                },
                [&] {
                    label->setColor(color);
                    label->setLegible(legible);
                });
            EXPECT_GE(worst, 4.5) << name.toStdString();
        }
        // Closes this theme's sheet and lets the pending events run before the anchor goes out of
        // scope and the next theme starts.
        sheet->reject();
        turnEventLoop();
    }
}

TEST(AutomationConsentView, ReturnAllowsAndEscapeCancelsAndBothClose) {
    // Each pass opens a fresh sheet and sends one key, so the counters show that the matching
    // callback ran exactly once and the other not at all.
    for (const auto& [key, confirmed] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        int confirms = 0;
        int cancels = 0;
        QWidget host;
        host.show();
        auto* view = new AutomationConsentView(
            descriptorWith({}), [&] { ++confirms; }, [&] { ++cancels; });
        QPointer<Sheet> sheet = Sheet::present(&host, view, u"consentSheet"_qs);
        // The key goes to the sheet itself, not to a focused child; the table in the Sheet test
        // below covers keys sent to the focused widget.
        QTest::keyClick(sheet, key);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(confirms, confirmed ? 1 : 0);
        EXPECT_EQ(cancels, confirmed ? 0 : 1);
    }
}

// Walks one editor through three states: an expression that does not parse, an empty field, and a
// valid interval that is applied. The time passed in is the fixed mayFirstAtTen, so the previewed
// runs can be compared exactly.
TEST(CustomAutomationScheduleView, PreviewsCountFromTheOpeningAndApplyNeedsASchedule) {
    QWidget host;
    host.show();
    std::vector<PluginAutomationSchedule> applied;
    auto* view = new CustomAutomationScheduleView(
        u"Every morning"_qs, u"daily at 24:00"_qs, mayFirstAtTen, berlin(),
        [&](const PluginAutomationSchedule& schedule) { applied.push_back(schedule); });
    QPointer<Sheet> sheet = Sheet::present(&host, view, u"customScheduleEditor"_qs);
    // The field can hold the keyboard focus just while its window is active, and the focus arrives
    // later through the event loop, hence the wait on the next line.
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(waitUntil([&] { return view->field()->hasFocus(); }));
    EXPECT_EQ(view->validationLines(),
              QStringList{u"“24:00” is not a valid local time. Use a 24-hour time such as 09:30."_qs});
    // While the text does not parse, Apply is disabled and Return must do nothing: the sheet stays
    // open and the callback is not called.
    EXPECT_FALSE(view->applyButton()->isEnabled());
    QTest::keyClick(view->field(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(applied.empty());

    // An empty field has its own message, different from the one for a time that does not exist.
    view->field()->clear();
    EXPECT_EQ(view->validationLines(), QStringList{u"Enter a schedule."_qs});
    QTest::keyClicks(view->field(), u"every 15 minutes"_qs);
    const QTimeZone zone = berlin().timeZone;
    // The lines are the schedule in words, a heading, then three numbered runs. The offsets are
    // seconds from the opening time: 15 minutes is 900, so the runs fall at 900, 1800 and 2700,
    // that is 10:15, 10:30 and 10:45 if the opening is at ten in that zone.
    EXPECT_EQ(view->validationLines(),
              (QStringList{u"Every 15 minutes"_qs, u"Next runs"_qs,
                           u"1.  "_qs + pluginpage::dateText(mayFirstAtTen + 900, zone),
                           u"2.  "_qs + pluginpage::dateText(mayFirstAtTen + 1800, zone),
                           u"3.  "_qs + pluginpage::dateText(mayFirstAtTen + 2700, zone)}));
    QTest::keyClick(view->field(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    // Exactly one call, holding the parsed schedule rather than the typed text.
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], PluginAutomationSchedule::interval(15));
}

TEST(CustomAutomationScheduleView, EscapeClosesWithoutChange) {
    QWidget host;
    host.show();
    bool applied = false;
    auto* view =
        new CustomAutomationScheduleView(u"Every morning"_qs, u"daily at 09:00"_qs, mayFirstAtTen, berlin(),
                                         [&](const PluginAutomationSchedule&) { applied = true; });
    QPointer<Sheet> sheet = Sheet::present(&host, view, u"customScheduleEditor"_qs);
    // The opening expression is valid and Apply is enabled, so the callback staying silent below
    // is due to Escape and not to a schedule that could not be applied.
    EXPECT_TRUE(view->applyButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(applied);
}

// What a key does in a shown sheet, sent as a user sends it: to the widget that holds the focus after
// the sheet opened and after as many Tabs as the row says. Return and Enter press the sheet's default
// action wherever the focus is, a focused button or field included; Space presses the focused button.
TEST(Sheet, ReturnPressesTheDefaultActionWhereverTheFocusIs) {
    // The two schedule kinds open the same editor and differ in its text: "every 15 minutes"
    // parses, "hourly" does not, so the latter has a default action that is disabled.
    enum class Kind { consent, schedule, unparsedSchedule, legalDocument };
    enum class Outcome { confirmed, cancelled, staysOpen };
    struct Case {
        const char* name;
        Kind kind;
        // Tabs pressed after opening. The consent sheet starts on Cancel with Allow one Tab on;
        // the schedule editor starts in its field, with Cancel one Tab on and Apply two.
        int tabs;
        QString focus; // the focused button's text, or the focused widget's name
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Outcome outcome;
    };
    const QString field = u"scheduleExpression"_qs;
    // The telling pairs are those on Cancel: Return there confirms, because it goes to the default
    // action, while Space cancels, because it presses the button in focus. With an unparsed
    // schedule Return on Cancel does neither, and Space still cancels. Keypad Enter carries
    // KeypadModifier, as a real keypad press does.
    const Case cases[] = {
        {"consent: Return on Cancel", Kind::consent, 0, u"Cancel"_qs, Qt::Key_Return, {}, Outcome::confirmed},
        {"consent: keypad Enter on Cancel", Kind::consent, 0, u"Cancel"_qs, Qt::Key_Enter, Qt::KeypadModifier,
         Outcome::confirmed},
        {"consent: Space on Cancel", Kind::consent, 0, u"Cancel"_qs, Qt::Key_Space, {}, Outcome::cancelled},
        {"consent: Return on Allow",
         Kind::consent,
         1,
         u"Allow Automation"_qs,
         Qt::Key_Return,
         {},
         Outcome::confirmed},
        {"consent: Space on Allow",
         Kind::consent,
         1,
         u"Allow Automation"_qs,
         Qt::Key_Space,
         {},
         Outcome::confirmed},
        {"schedule: Return in the field", Kind::schedule, 0, field, Qt::Key_Return, {}, Outcome::confirmed},
        {"schedule: keypad Enter in the field", Kind::schedule, 0, field, Qt::Key_Enter, Qt::KeypadModifier,
         Outcome::confirmed},
        {"schedule: Return on Cancel",
         Kind::schedule,
         1,
         u"Cancel"_qs,
         Qt::Key_Return,
         {},
         Outcome::confirmed},
        {"schedule: Space on Cancel", Kind::schedule, 1, u"Cancel"_qs, Qt::Key_Space, {}, Outcome::cancelled},
        {"schedule: Return on Apply", Kind::schedule, 2, u"Apply"_qs, Qt::Key_Return, {}, Outcome::confirmed},
        {"schedule: Space on Apply", Kind::schedule, 2, u"Apply"_qs, Qt::Key_Space, {}, Outcome::confirmed},
        {"unparsed schedule: Return in the field",
         Kind::unparsedSchedule,
         0,
         field,
         Qt::Key_Return,
         {},
         Outcome::staysOpen},
        {"unparsed schedule: Return on Cancel",
         Kind::unparsedSchedule,
         1,
         u"Cancel"_qs,
         Qt::Key_Return,
         {},
         Outcome::staysOpen},
        {"unparsed schedule: Space on Cancel",
         Kind::unparsedSchedule,
         1,
         u"Cancel"_qs,
         Qt::Key_Space,
         {},
         Outcome::cancelled},
        {"legal document: Return on the text",
         Kind::legalDocument,
         0,
         u"legalText"_qs,
         Qt::Key_Return,
         {},
         Outcome::staysOpen},
        // A legal document has no default action; its close button is for the pointer.
        {"legal document: keypad Enter on the text", Kind::legalDocument, 0, u"legalText"_qs, Qt::Key_Enter,
         Qt::KeypadModifier, Outcome::staysOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget anchor;
        anchor.resize(640, 780);
        anchor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
        int confirms = 0;
        SheetContent* content = nullptr;
        switch (c.kind) {
        // The cancel callback is left empty because a cancel is recognised further down by a
        // closed sheet without a confirm.
        case Kind::consent:
            content = new AutomationConsentView(
                descriptorWith({}), [&] { ++confirms; }, [] {});
            break;
        case Kind::schedule:
        case Kind::unparsedSchedule:
            content = new CustomAutomationScheduleView(
                u"Every morning"_qs, c.kind == Kind::schedule ? u"every 15 minutes"_qs : u"hourly"_qs,
                mayFirstAtTen, berlin(), [&](const PluginAutomationSchedule&) { ++confirms; });
            break;
        case Kind::legalDocument:
            content = new LegalDocumentView(LegalDocument::privacyPolicy);
            break;
        }
        QPointer<Sheet> sheet = Sheet::present(&anchor, content, u"sheet"_qs);
        // Focus depends on the window being active, so waiting until it is merely exposed would
        // not be enough before the Tabs are sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        // The schedule editor puts the caret in its field once it is shown.
        turnEventLoop();
        QWidget* focused = testing::focusAfterTabs(sheet, c.tabs);
        ASSERT_NE(focused, nullptr);
        // Checks the starting point before the key is sent; a changed tab order then shows up here
        // and not as a puzzling outcome.
        EXPECT_EQ(testing::focusName(focused), c.focus);

        QTest::keyClick(focused, c.key, c.modifiers);
        turnEventLoop();
        // The order of the tests matters. A sheet still visible counts as staysOpen; one that is
        // hidden or already destroyed counts as confirmed if the callback ran, and as cancelled
        // otherwise. The QPointer is tested first because closing may have deleted the sheet.
        const Outcome outcome = sheet && sheet->isVisible() ? Outcome::staysOpen
                                : confirms > 0              ? Outcome::confirmed
                                                            : Outcome::cancelled;
        EXPECT_EQ(int(outcome), int(c.outcome));
        // One key press may confirm once at most, even when the focused button is itself the
        // default action and both could react to it.
        EXPECT_LE(confirms, 1);
        if (sheet)
            sheet->reject();
    }
}

// Where a widget of the sheet sits in it.
QRect inSheet(QWidget* widget, Sheet* sheet) {
    // mapTo needs the sheet to be an ancestor of the widget, so this works for parts of a
    // presented sheet and not for a view that stands alone.
    return QRect(widget->mapTo(sheet, QPoint(0, 0)), widget->size());
}

// A sheet is as tall as its content: the last row ends at the bottom padding, and each part keeps
// its own spacing (the title right above its subtitle, beside its symbol) with no slack between.
TEST(Sheet, TakesItsContentsHeight) {
    struct Case {
        const char* name;
        // A factory and not a ready view, so that each widget is created in the pass that presents
        // it.
        std::function<SheetContent*()> make;
        int width;
    };
    const Case cases[] = {
        {"consent, no access",
         [] {
             return new AutomationConsentView(
                 descriptorWith({}), [] {}, [] {});
         },
         500},
        {"consent with access and warning",
         [] {
             return new AutomationConsentView(
                 descriptorWith({u"library.read"_qs, u"network"_qs, u"ai"_qs}), [] {}, [] {});
         },
         500},
        {"schedule editor",
         [] {
             return new CustomAutomationScheduleView(u"Every morning"_qs, u"every 15 minutes"_qs,
                                                     mayFirstAtTen, berlin(),
                                                     [](const PluginAutomationSchedule&) {});
         },
         480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        // The host is much taller than the 420 pixels allowed below, so a sheet that stretched to
        // its host would be noticed.
        host.resize(640, 780);
        host.show();
        SheetContent* content = c.make();
        QPointer<Sheet> sheet = Sheet::present(&host, content, u"sheet"_qs);
        QApplication::setActiveWindow(sheet);
        turnEventLoop();
        EXPECT_EQ(sheet->width(), c.width);
        EXPECT_EQ(content->geometry(), sheet->rect());
        // The height has to be asked for at the sheet's own width, since wrapped text needs more
        // lines in a narrower sheet.
        EXPECT_EQ(sheet->height(), content->layout()->totalHeightForWidth(c.width));
        EXPECT_LT(sheet->height(), 420);
        // The buttons end at the bottom padding.
        QWidget* lastButton = content->findChildren<Button*>().last();
        // QRect::bottom() is the last pixel inside the rectangle, so 1 is added to reach the edge,
        // then the padding of 22. In a sheet 300 high the last button's bottom() would have to be
        // 277.
        EXPECT_EQ(inSheet(lastButton, sheet).bottom() + 1 + 22, sheet->height());
        sheet->reject();
    }

    // The second part measures the head of one consent sheet, from its symbol down to the trigger
    // box.
    QWidget host;
    host.show();
    auto* consent = new AutomationConsentView(
        descriptorWith({u"network"_qs}), [] {}, [] {});
    QPointer<Sheet> sheet = Sheet::present(&host, consent, u"consentSheet"_qs);
    turnEventLoop();
    const QRect title = inSheet(consent->findChild<QWidget*>(u"consentHeadline"_qs), sheet);
    const QRect origin = inSheet(consent->findChild<QWidget*>(u"consentOrigin"_qs), sheet);
    const QRect symbol = inSheet(consent->findChild<QWidget*>(u"consentSymbol"_qs), sheet);
    EXPECT_EQ(symbol.topLeft(), QPoint(22, 22));
    EXPECT_EQ(symbol.size(), QSize(44, 44));
    EXPECT_EQ(title.bottom() + 1 + 3, origin.top()) << "the title right above its subtitle";
    // With the symbol at 22 and 44 wide, right() is 65, so the title starts at 65 + 1 + 12 = 78.
    EXPECT_EQ(title.left(), symbol.right() + 1 + 12);
    // The titles are centred beside the symbol.
    EXPECT_NEAR((title.top() + origin.bottom()) / 2.0, symbol.center().y(), 1.5);
    // By the same sum the box begins at 65 + 1 + 16 = 82, measured from the symbol and not from
    // the titles beside it.
    EXPECT_EQ(inSheet(consent->findChild<QWidget*>(u"triggerBox"_qs), sheet).top(), symbol.bottom() + 1 + 16);
    sheet->reject();
}

// A run that timed out, with the output, the error text and the truncation flag left to the
// caller; these three decide which blocks an opened row shows.
PluginRunRecord runRecord(const QString& output, const QString& error, bool truncated) {
    PluginRunRecord run;
    run.id = u"run-1"_qs;
    run.pluginName = u"Digest"_qs;
    run.commandTitle = u"Write Digest"_qs;
    run.trigger = PluginTriggerEvent::scheduled;
    run.startedAt = mayFirstAtTen;
    // The length has more digits than the row displays, so the expected "0.43s" also checks that
    // it is cut to two decimals.
    run.finishedAt = mayFirstAtTen + 0.4321;
    run.status = PluginRunStatus::timedOut;
    run.standardOutput = output;
    run.standardError = error;
    run.outputWasTruncated = truncated;
    return run;
}

// The details are built when the row opens: expandedContent() is null before that. An empty stream
// gets no block, so this run shows Error without Output.
TEST(PluginRunRow, SummaryAndTheBlocksOfItsOutput) {
    PluginRunRow row(runRecord({}, u"boom"_qs, false));
    EXPECT_EQ(row.titleText(), u"Digest · Write Digest"_qs);
    EXPECT_EQ(row.subtitleText(), pluginpage::dateText(mayFirstAtTen) + u" · Scheduled"_qs);
    EXPECT_EQ(row.durationText(), u"0.43s"_qs);
    EXPECT_EQ(row.statusWord(), u"Timed Out"_qs);
    EXPECT_EQ(row.expandedContent(), nullptr);
    row.setExpanded(true);
    ASSERT_NE(row.expandedContent(), nullptr);
    EXPECT_EQ(row.findChild<QWidget*>(u"outputBlock:Output"_qs), nullptr);
    EXPECT_NE(row.findChild<QWidget*>(u"outputBlock:Error"_qs), nullptr);
    EXPECT_EQ(row.findChild<QWidget*>(u"truncationNotice"_qs), nullptr);

    // Opening a run that printed nothing still creates the content widget, but with no children in
    // it.
    PluginRunRow quiet(runRecord({}, {}, false));
    quiet.setExpanded(true);
    EXPECT_TRUE(quiet.expandedContent()->findChildren<QWidget*>().isEmpty());
    // The truncation notice depends on the flag alone and appears even when both streams are
    // empty.
    PluginRunRow cut(runRecord({}, {}, true));
    cut.setExpanded(true);
    EXPECT_NE(cut.findChild<QWidget*>(u"truncationNotice"_qs), nullptr);
}

TEST(PluginRunRow, ALongLineScrollsInsideItsBlock) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // 600 characters without a space are far wider than the 400 pixel host and offer no place to
    // break, so the width has to be absorbed by the block's scroll bar and not by the row.
    auto* row = new PluginRunRow(runRecord(u"short\n"_qs + QString(600, u'x'), {}, false));
    layout->addWidget(row);
    host.resize(400, 300);
    row->setExpanded(true);
    host.show();
    turnEventLoop();
    auto* block = row->findChild<PluginOutputBlock*>(u"outputBlock:Output"_qs);
    ASSERT_NE(block, nullptr);
    EXPECT_LE(row->width(), 400);
    // A maximum above 0 means that the text is wider than its view and can be scrolled sideways.
    EXPECT_GT(block->textView()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(block->textView()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(block->textView()->isReadOnly());
}

// What print-context prints: three short lines, then the run context on one long line. The block
// shows all four, the sideways scroll bar under the last, not over it; also when the block is
// built hidden and shown later, as a row opened on a closed page is.
TEST(PluginRunRow, EveryLineOfItsOutputShowsAboveTheScrollBar) {
    const QString output =
        u"Run 1 of examples.print-context 1.0.0, command show (manual)\n"
        u"Library: /home/user/Notes\nContext:\n{\"apiVersion\":1,\"commandID\":\"show\","_qs +
        QString(400, u'x') + u"\"}\n"_qs;
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown, then opened" : "opened, then shown");
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* row = new PluginRunRow(runRecord(output, {}, false));
        layout->addWidget(row);
        // The stretch takes up the spare height of the host, so the row is not pulled taller than
        // it needs and the block has to find room for its lines by itself.
        layout->addStretch();
        host.resize(520, 400);
        // In the first pass the block is built in a visible window, in the second in a hidden one,
        // where its height has to come out right before or when it is shown. The later show()
        // changes nothing in the first pass.
        if (shownFirst) {
            host.show();
            turnEventLoop();
        }
        row->setExpanded(true);
        host.show();
        turnEventLoop();
        auto* block = row->findChild<PluginOutputBlock*>(u"outputBlock:Output"_qs);
        ASSERT_NE(block, nullptr);
        QPlainTextEdit* text = block->textView();
        const QScrollBar* sideways = text->horizontalScrollBar();
        EXPECT_TRUE(sideways->isVisible());
        EXPECT_GT(sideways->maximum(), 0);
        // Nothing left to scroll to downwards: every line is in the view.
        EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
        // Block numbers start at 0, so 3 is the fourth line, the long one. cursorRect() is
        // relative to the viewport; adding the viewport's position gives coordinates of the text
        // widget, the same ones the scroll bar is mapped to below.
        const QRect lastLine = text->cursorRect(QTextCursor(text->document()->findBlockByNumber(3)))
                                   .translated(text->viewport()->pos());
        EXPECT_LE(lastLine.bottom(), sideways->mapTo(text, QPoint(0, 0)).y());
    }
}

using PluginRowChevronTest = PluginPageTest;

// Each row of the page opens and closes by its chevron, and a row opened or closed another way turns
// its chevron along (the row sets it with the chevron's signals blocked, so it does not open twice).
TEST_F(PluginRowChevronTest, EachRowOpensByItsChevronAndTurnsItWhenOpenedOtherwise) {
    start();
    // One installed plugin with an approved automation gives the page both a plugin row and an
    // automation row; their object names below are made from the ids px and auto.
    installApproved(manifest(u"px"_qs, {command(u"go"_qs)}, {u"automation"_qs},
                             {appLaunchTrigger(u"auto"_qs, u"go"_qs, 0)}));
    // The history's row on its own, on screen as the others are.
    PluginRunRow history(runRecord(u"done"_qs, {}, false));
    // A pointer lets the table treat this row like the two found on the page. The row lives on the
    // stack, so it outlasts the lambdas that use it.
    PluginRunRow* run = &history;
    run->show();
    auto* card = find<PluginRow>(u"pluginRow:px"_qs);
    auto* automation = find<PluginAutomationRow>(u"automationRow:px:auto"_qs);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(automation, nullptr);
    turnEventLoop();

    // The rows are of three classes, so each case wraps the row's own isExpanded and setExpanded,
    // and the loop needs nothing more than a QWidget to find the chevron in.
    struct Case {
        const char* name;
        QWidget* row;
        std::function<bool()> isExpanded;
        std::function<void(bool)> setExpanded;
    };
    const Case cases[] = {
        {"plugin", card, [&] { return card->isExpanded(); }, [&](bool open) { card->setExpanded(open); }},
        {"run", run, [&] { return run->isExpanded(); }, [&](bool open) { run->setExpanded(open); }},
        {"automation", automation, [&] { return automation->isExpanded(); },
         [&](bool open) { automation->setExpanded(open); }},
    };
    // Each pass goes through two rounds, first by clicking the chevron, then by calling the row,
    // and leaves the row closed again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* chevron = c.row->findChild<Disclosure*>();
        ASSERT_NE(chevron, nullptr);
        ASSERT_FALSE(c.isExpanded());
        chevron->click();
        EXPECT_TRUE(c.isExpanded());
        // The angle is polled because it may reach its end after the click has returned: 90
        // degrees for open, 0 for closed.
        EXPECT_TRUE(waitUntil([&] { return chevron->chevron().angle() == 90; }));
        chevron->click();
        EXPECT_FALSE(c.isExpanded());

        c.setExpanded(true);
        // The checked state must follow at once, without waiting for the turn. If it lagged behind
        // the row, the next click would ask for the state the row already has.
        EXPECT_TRUE(chevron->isChecked());
        EXPECT_TRUE(waitUntil([&] { return chevron->chevron().angle() == 90; })) << "opened by its row";
        c.setExpanded(false);
        EXPECT_TRUE(waitUntil([&] { return chevron->chevron().angle() == 0; })) << "closed by its row";
        // Checked after the wait as well, so a chevron that reopened its row while turning back
        // would be caught.
        EXPECT_FALSE(c.isExpanded());
    }
}

} // namespace
} // namespace tavrine::testing
