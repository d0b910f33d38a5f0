// The creator's keys: Escape closes it, Return never saves or closes, Ctrl+Return creates while
// Create is enabled, Tab walks the form, and nothing typed in it reaches the panel's search field.

#include "CreatorTestSupport.h"

#include "ui/panel/SearchPanelView.h"

#include <QDir>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

TEST(CreatorKeys, EscapeClosesTheCreatorFromAnyField) {
    CreatorHarness harness;
    const qint64 ticks = harness.model().search().searchFocusTick();
    harness.typeInto(harness.editor(u"Command"_qs), u"ls"_qs);
    harness.press(Qt::Key_Escape);
    EXPECT_FALSE(harness.model().search().creatorIsOpen());
    EXPECT_EQ(harness.model().search().searchFocusTick(), ticks + 1);
}

TEST(CreatorKeys, ReturnMakesALineInAnEditorAndNothingElse) {
    CreatorHarness harness;
    harness.typeInto(harness.field(u"Name"_qs), u"List"_qs);
    harness.typeInto(harness.editor(u"Command"_qs), u"ls"_qs);
    harness.field(u"Name"_qs)->lineEdit()->setFocus();
    harness.press(Qt::Key_Return);
    harness.settle();
    EXPECT_TRUE(harness.model().search().creatorIsOpen());
    EXPECT_EQ(harness.library().writes(), 0);
    EXPECT_EQ(harness.field(u"Name"_qs)->text(), u"List"_qs);

    harness.editor(u"Command"_qs)->textEdit()->setFocus();
    harness.editor(u"Command"_qs)->textEdit()->moveCursor(QTextCursor::End);
    harness.press(Qt::Key_Return);
    QTest::keyClicks(harness.editor(u"Command"_qs)->textEdit(), u"-la"_qs);
    harness.settle();
    EXPECT_EQ(harness.overlay()->state().draft.command, u"ls\n-la"_qs);
    EXPECT_EQ(harness.library().writes(), 0);
    EXPECT_TRUE(harness.model().search().creatorIsOpen());
}

TEST(CreatorKeys, ControlReturnCreatesOnlyAValidDraft) {
    CreatorHarness harness;
    harness.typeInto(harness.field(u"Name"_qs), u"List files"_qs);
    harness.press(Qt::Key_Return, Qt::ControlModifier);
    harness.press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    harness.settle();
    EXPECT_EQ(harness.library().writes(), 0);
    EXPECT_EQ(harness.stateLine(), u"Command is required."_qs);

    harness.typeInto(harness.editor(u"Command"_qs), u"ls -la"_qs);
    // From inside the editor: the shortcut, not a line break.
    harness.press(Qt::Key_Return, Qt::ControlModifier);
    harness.settle();
    EXPECT_EQ(harness.library().writes(), 1);
    EXPECT_FALSE(harness.model().search().creatorIsOpen());
    EXPECT_EQ(harness.model().statusText(), u"Created List files"_qs);
    EXPECT_TRUE(QFile::exists(harness.libraryFolder() + u"/Commands/list-files.md"_qs));
    EXPECT_EQ(harness.library().written().front().command, u"ls -la"_qs);
}

TEST(CreatorKeys, ControlReturnCreatesWhileQtCountsNoWindowActive) {
    // A panel the hot key shows without a window manager gets keys but is never Qt's active window.
    CreatorHarness harness;
    harness.typeInto(harness.field(u"Name"_qs), u"Unfocused"_qs);
    harness.typeInto(harness.editor(u"Command"_qs), u"true"_qs);
    QWidget* editor = QApplication::focusWidget();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    harness.settle();
    EXPECT_EQ(harness.library().writes(), 1);
    EXPECT_TRUE(QFile::exists(harness.libraryFolder() + u"/Commands/unfocused.md"_qs));
    EXPECT_EQ(harness.library().written().front().command, u"true"_qs);
}

TEST(CreatorKeys, TabWalksTheFormInReadingOrder) {
    CreatorHarness harness;
    auto focusedTitle = [] {
        for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
            if (auto* field = qobject_cast<CreatorField*>(widget))
                return field->title();
            if (auto* editor = qobject_cast<CreatorEditor*>(widget))
                return editor->title();
            if (auto* card = qobject_cast<CreatorTypeCard*>(widget))
                return u"card "_qs + card->option().title;
        }
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    EXPECT_EQ(focusedTitle(), u"Name"_qs);
    QStringList order;
    for (int i = 0; i < 5; ++i) {
        harness.press(Qt::Key_Tab);
        order.append(focusedTitle());
    }
    // Tab leaves an editor instead of typing a tab.
    EXPECT_EQ(order, (QStringList{u"Topic path"_qs, u"Tags"_qs, u"Description"_qs, u"Command"_qs,
                                  u"Expected output"_qs}));
    EXPECT_FALSE(harness.overlay()->state().draft.command.contains(u'\t'));
    harness.press(Qt::Key_Tab);
    EXPECT_EQ(focusedTitle(), u"optionalToggle"_qs);
    harness.press(Qt::Key_Tab);
    EXPECT_EQ(focusedTitle(), u"cancelButton"_qs);

    // Backwards from Name: the current type's card, the only card Tab stops at.
    harness.field(u"Name"_qs)->lineEdit()->setFocus(Qt::TabFocusReason);
    harness.press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedTitle(), u"card Command"_qs);
    // The arrows walk the cards; Space chooses one.
    harness.press(Qt::Key_Right);
    harness.press(Qt::Key_Right);
    EXPECT_EQ(focusedTitle(), u"card Bug"_qs);
    harness.press(Qt::Key_Space);
    EXPECT_EQ(harness.overlay()->state().draft.type, TavrineItemType::bug);
    harness.press(Qt::Key_Tab);
    EXPECT_EQ(focusedTitle(), u"Name"_qs);
}

TEST(CreatorKeys, TypingInTheCreatorNeverReachesThePanelsSearchField) {
    CreatorHarness harness({.inPanel = true});
    ASSERT_NE(harness.overlay(), nullptr);
    // The Name field has the keyboard, not the search field under the card.
    EXPECT_EQ(QApplication::focusWidget(), harness.field(u"Name"_qs)->lineEdit());
    harness.overlay()->typePicker()->card(TavrineItemType::bug)->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), u"xyz"_qs);
    harness.press(Qt::Key_Down);
    harness.press(Qt::Key_Return);
    harness.settle();
    EXPECT_TRUE(harness.model().search().query().isEmpty());
    EXPECT_TRUE(harness.model().search().creatorIsOpen());
    // Escape reaches the creator wherever the focus is in it, and the search field has the keyboard again.
    harness.press(Qt::Key_Escape);
    harness.settle();
    EXPECT_FALSE(harness.model().search().creatorIsOpen());
    EXPECT_EQ(harness.overlay(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), u"ls"_qs);
    harness.settle();
    EXPECT_EQ(harness.model().search().query(), u"ls"_qs);
}

} // namespace
