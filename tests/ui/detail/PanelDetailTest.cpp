// The application's panel opens a result in the detail overlay and takes it off again: a row's
// click or details button opens it, Escape and the scrim close it, typing searches anew.

#include "DetailTestSupport.h"

#include "core/appearance/PanelThemeColors.h"
#include "ui/creator/CreatorOverlay.h"
#include "ui/detail/DetailOverlay.h"
#include "ui/detail/NoteMarkdownView.h"
#include "ui/detail/NoteRendering.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/panel/ResultsList.h"
#include "ui/panel/SearchHeader.h"
#include "ui/panel/SearchPanelView.h"
#include "ui/panel/SearchResultRow.h"
#include "ui/panel/TokenizedSearchField.h"
#include "ui/theme/MotionSettings.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QTest>

namespace tavrine::testing {
namespace {

class PanelWithDetail {
public:
    explicit PanelWithDetail(std::vector<TavrineItem> items) {
        MotionSettings::setReduceMotion(true);
        settings_ = testSettings(folder_.path());
        store_->replaceAll(items);
        const AppModelOptions options = testModelOptions(store_);
        AppServices services;
        services.settings = settings_;
        services.clipboard = clipboard_;
        services.choosers = std::make_shared<FakeChoosers>();
        services.windows = std::make_shared<ShownWindows>();
        model_ = AppModel::create(options, services).model;
        // The panel the application shows.
        panel_ = std::make_unique<SearchPanelView>(
            *model_, [this] { ++closes_; }, PanelOverlayFactories{makeDetailOverlay, makeCreatorOverlay});
        panel_->resize(760, 520);
        panel_->show();
        QApplication::setActiveWindow(panel_.get());
        settle();
    }

    ~PanelWithDetail() {
        panel_.reset();
        waitUntil([this] { return model_->isIdle(); }, 2000);
        model_.reset();
    }

    void settle() const {
        waitUntil([this] { return model_->isIdle(); });
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void type(const QString& text) const {
        for (const QChar character : text)
            QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
        settle();
    }

    void press(Qt::Key key) const {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel_.get(), key);
        settle();
    }

    AppModel& model() const { return *model_; }
    SearchPanelView& panel() const { return *panel_; }
    FakeClipboard& clipboard() const { return *clipboard_; }
    int closes() const { return closes_; }

private:
    QTemporaryDir folder_;
    std::shared_ptr<QSettings> settings_;
    std::shared_ptr<CountingStore> store_ = std::make_shared<CountingStore>();
    std::shared_ptr<FakeClipboard> clipboard_ = std::make_shared<FakeClipboard>();
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<SearchPanelView> panel_;
    int closes_ = 0;
};

TEST(PanelDetail, ARowsDetailsButtonOpensTheOverlayOverTheCard) {
    PanelWithDetail panel({fullGroup(2), fullBug()});
    panel.type(u"tar"_qs);
    ResultsList* list = panel.panel().resultsList();
    ASSERT_GE(list->rowCount(), 1);
    const QString id = list->row(0)->result().id;
    QTest::mouseClick(list->row(0)->moreButton(), Qt::LeftButton);
    panel.settle();
    auto* overlay = qobject_cast<DetailOverlay*>(panel.panel().detailOverlay());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->result().id, id);
    EXPECT_EQ(overlay->geometry(), panel.panel().findChild<QWidget*>(u"panelCard"_qs)->geometry());
    // Its matches are the query's.
    EXPECT_FALSE(overlay->result().matches.empty());
}

TEST(PanelDetail, EscapeClosesTheOverlayOnlyAndTheFieldTakesTheFocusAgain) {
    PanelWithDetail panel({fullGroup(2)});
    panel.type(u"tar"_qs);
    QTest::mouseClick(panel.panel().resultsList()->row(0)->moreButton(), Qt::LeftButton);
    panel.settle();
    QWidget* overlay = panel.panel().detailOverlay();
    ASSERT_NE(overlay, nullptr);
    // The keyboard is in the overlay: Escape goes from its control to the panel.
    ASSERT_TRUE(overlay->isAncestorOf(QApplication::focusWidget()));
    panel.press(Qt::Key_Escape);
    EXPECT_FALSE(panel.model().search().detailResult().has_value());
    EXPECT_EQ(panel.panel().detailOverlay(), nullptr);
    EXPECT_EQ(panel.panel().findChild<QWidget*>(u"detailOverlay"_qs), nullptr);
    EXPECT_EQ(panel.closes(), 0);
    EXPECT_EQ(QApplication::focusWidget(), panel.panel().header()->field()->mainField());
    // A second Escape hides the panel.
    panel.press(Qt::Key_Escape);
    EXPECT_EQ(panel.closes(), 1);
}

TEST(PanelDetail, CopyingAVariantFromTheOverlayKeepsItOpen) {
    PanelWithDetail panel({fullGroup(2)});
    panel.type(u"tar"_qs);
    QTest::mouseClick(panel.panel().resultsList()->row(0)->moreButton(), Qt::LeftButton);
    panel.settle();
    // The first variant's copy button has the focus; Tab moves to the second.
    panel.press(Qt::Key_Tab);
    panel.press(Qt::Key_Return);
    EXPECT_EQ(panel.clipboard().texts, QStringList{u"tar -czf backup-2.tgz folder/"_qs});
    EXPECT_TRUE(panel.model().search().detailResult().has_value());
    EXPECT_EQ(panel.closes(), 0);
}

// The overlay's secondary texts take the colours of the theme the user switches to while it is
// open, also between two themes that share a palette (nativeGlass and sakuraArchive in light).
TEST(PanelDetail, AThemeSwitchRecoloursTheOpenOverlay) {
    PanelWithDetail panel({fullGroup(2)});
    panel.type(u"tar"_qs);
    QTest::mouseClick(panel.panel().resultsList()->row(0)->moreButton(), Qt::LeftButton);
    panel.settle();
    ASSERT_NE(panel.panel().detailOverlay(), nullptr);
    auto* path = panel.panel().detailOverlay()->findChild<TextLabel*>(u"detailPath"_qs);
    for (AppThemePreset preset : {AppThemePreset::sakuraArchive, AppThemePreset::terminalAscii,
                                  AppThemePreset::medievalScroll, AppThemePreset::nativeGlass}) {
        panel.model().appearance().applyThemePreset(preset);
        panel.settle();
        EXPECT_EQ(path->color(), panelThemeColors(preset).previewText) << rawValue(preset).toStdString();
    }
}

TEST(PanelDetail, TypingSearchesAnewAndClosesTheOverlay) {
    PanelWithDetail panel({fullGroup(2), fullBug()});
    panel.type(u"tar"_qs);
    QTest::mouseClick(panel.panel().resultsList()->row(0)->moreButton(), Qt::LeftButton);
    panel.settle();
    ASSERT_NE(panel.panel().detailOverlay(), nullptr);
    panel.type(u"s"_qs);
    EXPECT_EQ(panel.model().search().query(), u"tars"_qs);
    EXPECT_FALSE(panel.model().search().detailResult().has_value());
    EXPECT_EQ(panel.panel().detailOverlay(), nullptr);
}

// Counts the paint events its widgets get.
class PaintCounter : public QObject {
public:
    int most() const {
        int most = 0;
        for (int count : std::as_const(counts_))
            most = std::max(most, count);
        return most;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++counts_[watched];
        return false;
    }

private:
    QHash<QObject*, int> counts_;
};

// A closing overlay takes no input and changes no more: it is drawn once, and that picture fades,
// instead of its card and its text being drawn again for every frame.
TEST(PanelDetail, AClosingOverlayFadesOutWithoutTakingInput) {
    PanelWithDetail panel({fullGroup(2)});
    MotionSettings::setReduceMotion(false);
    panel.type(u"tar"_qs);
    QTest::mouseClick(panel.panel().resultsList()->row(0)->moreButton(), Qt::LeftButton);
    panel.settle();
    QPointer<QWidget> overlay = panel.panel().detailOverlay();
    ASSERT_TRUE(overlay);
    PaintCounter paints;
    for (QWidget* widget : overlay->findChildren<QWidget*>())
        widget->installEventFilter(&paints);
    panel.model().search().closeDetail();
    QCoreApplication::processEvents();
    // Still there for its transition, but nameless and closed to the pointer.
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->objectName().isEmpty());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(panel.panel().detailOverlay(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return overlay.isNull(); }, 3000));
    EXPECT_LE(paints.most(), 1);
    MotionSettings::setReduceMotion(true);
}

// A note whose render takes a while: a pasted log of about 2 MB.
TavrineItem pastedLogNote() {
    QString log = u"Night run:\n\n"_qs;
    for (int i = 0; i < 40000; ++i)
        log += u"2026-12-15 07:00:00 worker "_qs + QString::number(i % 16) + u" finished job "_qs +
               QString::number(i) + u" ok\n"_qs;
    TavrineItem item = fullNote();
    item.notes = log;
    return item;
}

// Closed, the detail's render stops; opened again at once, the note's new render waits for the old one
// to have stopped instead of running beside it.
TEST(PanelDetail, ClosingALongNoteStopsItsRenderAndOpeningItAgainRendersItOnce) {
    const TavrineItem note = pastedLogNote();
    PanelWithDetail panel({note});
    MotionSettings::setReduceMotion(false);
    const NoteRendering::Counts before = NoteRendering::counts();
    panel.model().search().setDetailResult(resultOf(note));
    ASSERT_TRUE(waitUntil([] { return NoteRendering::counts().running == 1; }, 10000));
    panel.press(Qt::Key_Escape);
    ASSERT_EQ(panel.panel().detailOverlay(), nullptr);
    panel.model().search().setDetailResult(resultOf(note));
    QWidget* overlay = panel.panel().detailOverlay();
    ASSERT_NE(overlay, nullptr);
    auto* view = overlay->findChild<NoteMarkdownView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !view->isRendering(); }, 60000));
    const NoteRendering::Counts after = NoteRendering::counts();
    EXPECT_EQ(after.started, before.started + 2);
    EXPECT_EQ(after.stopped, before.stopped + 1);
    EXPECT_EQ(after.mostAtOnce, 1);
    EXPECT_TRUE(view->document()->toPlainText().endsWith(u"job 39999 ok"_qs));
    MotionSettings::setReduceMotion(true);
}

} // namespace
} // namespace tavrine::testing
