// A long document laid out in slices: on a clock that counts the layout's work, no slice runs past
// its time unless one step of Qt's layout alone does.

#include "DetailTestSupport.h"

#include "ui/detail/NoteLayoutPacer.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tavrine::testing {
namespace {

// Lines of a pasted log, a block each.
void fillWithLog(QTextDocument& document, int lines) {
    QString text;
    for (int i = 0; i < lines; ++i) {
        text += u"2026-12-15 07:"_qs + QString::number(10 + i % 50) + u":00 worker "_qs +
                QString::number(i % 16) + u" finished job "_qs + QString::number(i) + u" ok"_qs;
        if (i + 1 < lines)
            text += u'\n';
    }
    QTextCursor(&document).insertText(text);
}

struct Slicing {
    std::vector<qint64> sliceWork; // nanoseconds of each slice, on the clock of work
    std::vector<qint64> stepWork;  // of each step the layout took
};

// Lays a log out to its end under a pacer whose clock reads the work done: `stepMilliseconds` for
// each of Qt's own layout steps, as the first one on a copy measures it.
Slicing layOutOnAWorkClock(double stepMilliseconds) {
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    fillWithLog(document, 20000);
    QTextDocument copy;
    fillWithLog(copy, 20000);
    // Setting a width lays out one step at once.
    copy.documentLayout();
    copy.setTextWidth(600);
    const int oneStep = laidOutTo(copy);
    EXPECT_GT(oneStep, 1000);
    EXPECT_LT(oneStep, copy.characterCount() / 10);
    const double nanosecondsPerCharacter = stepMilliseconds * 1e6 / oneStep;
    const auto work = [&] { return qint64(laidOutTo(document) * nanosecondsPerCharacter); };

    Slicing seen;
    auto* pacer = new NoteLayoutPacer(&document);
    qint64 lastRead = 0;
    pacer->setClock([&] {
        const qint64 now = work();
        if (now > lastRead)
            seen.stepWork.push_back(now - lastRead);
        lastRead = now;
        return now;
    });
    document.setTextWidth(600);
    qint64 sliceStart = work();
    lastRead = sliceStart;
    pacer->setSliced([&] {
        const qint64 now = work();
        seen.sliceWork.push_back(now - sliceStart);
        sliceStart = now;
    });
    QElapsedTimer limit;
    limit.start();
    while (!pacer->isDone() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(pacer->isDone());
    EXPECT_EQ(laidOutTo(document), document.characterCount());
    return seen;
}

TEST(NoteLayoutPacer, ASliceRunsPastItsTimeOnlyWhenOneStepDoes) {
    constexpr qint64 budget = qint64(NoteLayoutPacer::sliceMilliseconds) * 1000 * 1000;
    struct Case {
        const char* name;
        double stepMilliseconds;
    };
    // Steps of more than half a slice (a slice of two would run past it), of a few to a slice, and
    // longer than a slice.
    for (const Case& shape : {Case{"5 ms steps", 5}, Case{"1.5 ms steps", 1.5}, Case{"20 ms steps", 20}}) {
        SCOPED_TRACE(shape.name);
        const Slicing seen = layOutOnAWorkClock(shape.stepMilliseconds);
        ASSERT_FALSE(seen.sliceWork.empty());
        ASSERT_FALSE(seen.stepWork.empty());
        const qint64 longestStep = *std::max_element(seen.stepWork.begin(), seen.stepWork.end());
        const qint64 longestSlice = *std::max_element(seen.sliceWork.begin(), seen.sliceWork.end());
        EXPECT_LE(longestSlice, std::max(budget, longestStep));
        // Short steps are taken several to a slice, not a slice each.
        if (shape.stepMilliseconds * 3 < NoteLayoutPacer::sliceMilliseconds) {
            EXPECT_LT(seen.sliceWork.size() * 3, seen.stepWork.size() + 3);
        }
    }
}

} // namespace
} // namespace tavrine::testing
