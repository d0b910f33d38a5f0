/*
 * Exercises the Qt-backed desktop services against the running application: text put on the system
 * clipboard, the folder chooser, and process signals delivered as a Qt signal. The chooser blocks
 * in a modal event loop of its own, so each test that opens it queues a timer first and works the
 * dialog from inside that loop. The signal test depends on the event loop as well, which the spy's
 * wait runs.
 */
#include "desktop/QtClipboard.h"
#include "desktop/TerminationSignals.h"
#include "ui/shell/QtChoosers.h"
#include "ui/shell/TavrineWindowLevel.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <gtest/gtest.h>

namespace tavrine {
namespace {

TEST(QtClipboardTest, TextReplacesTheClipboard) {
    QtClipboard clipboard;
    clipboard.setText(u"git status"_qs);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), u"git status"_qs);
    clipboard.setText(u"BUG-7"_qs);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Clipboard), u"BUG-7"_qs);
}

TEST(QtChoosersTest, APresetFolderAnswersOneRequestWithoutAsking) {
    QtChoosers choosers;
    choosers.answerNextFolderWith(u"/srv/library"_qs);
    EXPECT_EQ(choosers.chooseFolder(u"Choose Library"_qs, u"Import"_qs, {}), u"/srv/library"_qs);

    // The next request asks: a modal chooser at the picker level with the title, prompt and size, open in
    // the folder it was given.
    QTemporaryDir start;
    // Filled in by the timer's lambda while the dialog is open and compared after chooseFolder has
    // returned.
    QString title, prompt, opened;
    QSize size;
    int level = 0;
    bool modal = false;
    // Has to be queued before chooseFolder, which returns only once the dialog has closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        prompt = dialog->labelText(QFileDialog::Accept);
        size = dialog->size();
        level = TavrineWindowLevel::levelOf(*dialog);
        modal = dialog->isModal();
        opened = dialog->directory().absolutePath();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        // Ends the modal loop; a cancelled dialog comes back as nullopt.
        dialog->reject();
    });
    EXPECT_EQ(choosers.chooseFolder(u"Choose Library"_qs, u"Import"_qs, start.path()), std::nullopt);
    EXPECT_EQ(title, u"Choose Library"_qs);
    EXPECT_EQ(opened, QDir(start.path()).absolutePath());
    EXPECT_EQ(prompt, u"Import"_qs);
    EXPECT_EQ(size, QSize(680, 420));
    EXPECT_EQ(level, TavrineWindowLevel::picker);
    EXPECT_TRUE(modal);
}

TEST(QtChoosersTest, AnAcceptedChooserGivesTheChosenFoldersAbsolutePath) {
    QTemporaryDir folder;
    QtChoosers choosers;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The dialog stands in the parent folder with the child selected by name: for /tmp/abc, in
        // /tmp with abc selected.
        dialog->setDirectory(QFileInfo(folder.path()).absolutePath());
        dialog->selectFile(QFileInfo(folder.path()).fileName());
        // QFileDialog::accept is protected, so it is invoked by name.
        QMetaObject::invokeMethod(dialog, "accept");
        // A dialog still open here would block chooseFolder for good; rejecting it turns a hang
        // into a failure.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the chooser did not accept the folder";
            dialog->reject();
        }
    });
    EXPECT_EQ(choosers.chooseFolder(u"Choose Library"_qs, u"Import"_qs, {}), QDir::cleanPath(folder.path()));
}

TEST(TerminationSignalsTest, ATerminationSignalArrivesOnTheEventLoop) {
    // Has to exist before the raise: the default action of SIGTERM and SIGINT ends the process.
    TerminationSignals signals_;
    QSignalSpy spy(&signals_, &TerminationSignals::terminationRequested);
    ::raise(SIGTERM);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.front().front().toInt(), SIGTERM);
    ::raise(SIGINT);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.back().front().toInt(), SIGINT);
}

} // namespace
} // namespace tavrine
