// The selected row is in full view after the list was scrolled away from it: the panel's window as
// the application builds it (ShellWindows around a real model and panel view), driven by keys to the
// focused widget and the wheel over the list.

#include "core/search/NativeSearchStore.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/SearchPanelView.h"
#include "ui/panel/SearchResultRow.h"
#include "ui/shell/ShellWindows.h"
#include "ui/theme/MotionSettings.h"

#include "support/ModelHarness.h"
#include "support/TableRows.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tavrine::testing {
namespace {

TavrineItem deployStep(int step) {
    const QString number = u"%1"_qs.arg(step, 2, 10, QChar(u'0'));
    TavrineItem item;
    item.id = u"id-deploy-"_qs + number;
    item.schema = u"tavrine/v1"_qs;
    item.type = TavrineItemType::command;
    item.name = u"Deploy step "_qs + number;
    item.relativePath = u"Commands/deploy-step-"_qs + number + u".md"_qs;
    item.sourcePath = u"/library/"_qs + item.relativePath;
    item.topics = {u"Commands"_qs};
    item.command = u"deploy --step "_qs + number;
    return item;
}

// The application's panel over a library of 30 steps and one entry that only "quokka" finds; the
// empty query lists 20 of the steps.
class ShellPanel {
public:
    ShellPanel()
        : settings_(testSettings(folder_.path()))
        , store_(NativeSearchStore::inMemory())
        , windows_(std::make_shared<ShellWindows>()) {
        std::vector<TavrineItem> items;
        for (int step = 0; step < 30; ++step)
            items.push_back(deployStep(step));
        TavrineItem other = deployStep(99);
        other.id = u"id-quokka"_qs;
        other.name = u"Rotate quokka logs"_qs;
        items.push_back(other);
        store_->replaceAll(items);
        AppServices services;
        services.settings = settings_;
        services.clipboard = clipboard_;
        services.choosers = std::make_shared<FakeChoosers>();
        services.windows = windows_;
        model_ = AppModel::create(testModelOptions(store_), services).model;
        windows_->setSearchPanelContent(
            [this](std::function<void()> close) {
                return std::make_unique<SearchPanelView>(*model_, std::move(close));
            },
            [this] { model_->closeSearchPanel(); });
    }

    ~ShellPanel() {
        windows_->releaseWindows();
        waitUntil([this] { return model_->isIdle(); }, 2000);
    }

    AppModel& model() const { return *model_; }
    const FakeClipboard& clipboard() const { return *clipboard_; }
    FloatingSearchPanel& window() const { return windows_->searchPanel().panel(); }
    ResultsList& list() const { return *static_cast<SearchPanelView*>(window().content())->resultsList(); }

    // Opens the panel as the hot key does and waits until it shows the answer with the keyboard.
    void open() const {
        model_->showSearch();
        ASSERT_TRUE(waitUntil([this] { return window().isVisible(); }, 2000));
        if (!window().isActiveWindow())
            QApplication::setActiveWindow(&window());
        settle();
    }

    // The panel shows an answer on its next turn of the event loop; the fade and the scroll spring
    // end well within the rest.
    void settle(int rest = 400) const {
        waitUntil([this] { return model_->isIdle(); });
        spin(rest);
    }

    void press(int key, int times = 1) const {
        for (int i = 0; i < times; ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClick(focused, Qt::Key(key));
            settle(10);
        }
        settle();
    }

    void type(const QString& text) const {
        for (const QChar character : text) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            QTest::keyClick(focused, character.toLatin1());
        }
        settle();
    }

    // Turns the wheel over the list until the first row is out of sight.
    void wheelDown() const {
        QWidget* viewport = list().viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        for (int notch = 0; notch < 20 && list().verticalScrollBar()->value() <= list().row(0)->height();
             ++notch) {
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        settle();
    }

    // Return copies the selected entry and hides the panel; the hot key opens it again, on the empty
    // query.
    void copyAndReopen() const {
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([this] { return !window().isVisible(); }, 2000));
        open();
    }

    // The row's whole height lies inside the list's visible area.
    bool rowInView(int index) const {
        const SearchResultRow* row = list().row(index);
        if (!row)
            return false;
        const QRect shown = row->geometry().translated(0, -list().verticalScrollBar()->value());
        return list().viewport()->rect().contains(shown);
    }

private:
    QTemporaryDir folder_;
    std::shared_ptr<QSettings> settings_;
    std::shared_ptr<NativeSearchStore> store_;
    std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
    std::shared_ptr<ShellWindows> windows_;
    std::unique_ptr<AppModel> model_;
};

enum class AwayBy { wheel, selectingFarDown };
enum class BackBy { copyAndReopen, upToTheTop, newQuery };

struct BackInViewCase {
    AwayBy away;
    BackBy back;
    QString query; // for a new query
    int selected;  // the row selected in the end
};

void PrintTo(AwayBy away, std::ostream* out) {
    *out << (away == AwayBy::wheel ? "wheel" : "selecting far down");
}

void PrintTo(BackBy back, std::ostream* out) {
    switch (back) {
    case BackBy::copyAndReopen:
        *out << "copy and reopen";
        break;
    case BackBy::upToTheTop:
        *out << "up to the top";
        break;
    case BackBy::newQuery:
        *out << "new query";
        break;
    }
}

void PrintTo(const BackInViewCase& c, std::ostream* out) {
    printFields(out, "away by", c.away, "back by", c.back, "query", c.query, "selected", c.selected);
}

class SelectedRowInViewTest : public ::testing::TestWithParam<BackInViewCase> {
protected:
    void SetUp() override { MotionSettings::setReduceMotion(false); }
    void TearDown() override { MotionSettings::setReduceMotion(false); }
};

TEST_P(SelectedRowInViewTest, TheSelectedRowIsInFullViewAfterTheListWasScrolledAway) {
    const BackInViewCase& c = GetParam();
    ShellPanel shell;
    shell.open();
    ASSERT_EQ(shell.list().rowCount(), 20);

    if (c.away == AwayBy::wheel)
        shell.wheelDown();
    else
        shell.press(Qt::Key_Down, 15);
    ASSERT_FALSE(shell.rowInView(0)) << "the list did not scroll away from the first row";

    switch (c.back) {
    case BackBy::copyAndReopen:
        shell.copyAndReopen();
        ASSERT_EQ(shell.clipboard().texts.size(), 1);
        ASSERT_TRUE(shell.model().search().query().isEmpty());
        break;
    case BackBy::upToTheTop:
        shell.press(Qt::Key_Up, 16);
        break;
    case BackBy::newQuery:
        shell.type(c.query);
        break;
    }
    ASSERT_EQ(shell.model().search().selectedIndex(), c.selected);
    ASSERT_TRUE(shell.list().row(c.selected)->isSelected());
    EXPECT_TRUE(waitUntil([&] { return shell.rowInView(c.selected); }, 2000))
        << "the selected row stands at " << shell.list().row(c.selected)->geometry().y() << " in the list, "
        << "which is scrolled to " << shell.list().verticalScrollBar()->value();
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectedRowInViewTest,
                         ::testing::Values(
                             // The selection stayed on the first row while the wheel scrolled the list.
                             BackInViewCase{AwayBy::wheel, BackBy::copyAndReopen, {}, 0},
                             BackInViewCase{AwayBy::wheel, BackBy::upToTheTop, {}, 0},
                             BackInViewCase{AwayBy::wheel, BackBy::newQuery, u"deploy"_qs, 0},
                             // The arrows took the selection down: the list followed it.
                             BackInViewCase{AwayBy::selectingFarDown, BackBy::upToTheTop, {}, 0},
                             BackInViewCase{AwayBy::selectingFarDown, BackBy::newQuery, u"quokka"_qs, 0},
                             // The empty query's answer keeps the selected place; the list shows it.
                             BackInViewCase{AwayBy::selectingFarDown, BackBy::copyAndReopen, {}, 15}));

} // namespace
} // namespace tavrine::testing
