#include "ui/detail/NoteLayoutPacer.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimerEvent>

#include <algorithm>

namespace tavrine {

namespace {

// How far each call asks the layout to reach, in characters: it lays out to its next check point at
// least, so most calls find the place laid out already.
constexpr int stride = 1024;

} // namespace

NoteLayoutPacer::NoteLayoutPacer(QTextDocument* document)
    : QObject(document)
    , document_(document)
    , layout_(document->documentLayout())
    // A child, so that it moves with the document to the thread that frees it.
    , slices_(this) {
    QElapsedTimer monotonic;
    monotonic.start();
    clock_ = [monotonic] { return monotonic.nsecsElapsed(); };
    slices_.setSingleShot(true);
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &NoteLayoutPacer::slice);
    layout_->installEventFilter(this);
    // The layout says so when it starts again from the top: the document was set on a view, or its
    // width changed.
    connect(layout_, &QAbstractTextDocumentLayout::update, this, &NoteLayoutPacer::restart);
}

void NoteLayoutPacer::stop() {
    stopped_ = true;
    slices_.stop();
    sliced_ = {};
}

void NoteLayoutPacer::restart() {
    if (stopped_)
        return;
    reached_ = 0;
    pending_ = true;
    slices_.start();
}

bool NoteLayoutPacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != layout_ || event->type() != QEvent::Timer)
        return false;
    // The layout has two timers: one that reports its size at once (interval 0), let through, and the
    // lazy layout's (every 10 ms), whose steps the slices take instead.
    const int id = static_cast<QTimerEvent*>(event)->timerId();
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(layout_->thread());
    if (!dispatcher)
        return false;
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(layout_)) {
        if (timer.timerId == id && timer.interval == 0)
            return false;
    }
    if (!slices_.isActive() && !pending_)
        restart();
    return true;
}

qreal NoteLayoutPacer::laidOutHeight() const {
    if (!pending_)
        return layout_->documentSize().height();
    const QRectF last = layout_->blockBoundingRect(document_->findBlock(std::max(0, reached_ - 1)));
    return last.bottom();
}

void NoteLayoutPacer::layOutTo(int position) {
    position = std::clamp(position, 1, document_->characterCount());
    layout_->blockBoundingRect(document_->findBlock(position - 1));
    reached_ = std::max(reached_, position);
}

void NoteLayoutPacer::slice() {
    ++sliceCount_;
    constexpr qint64 budget = qint64(sliceMilliseconds) * 1000 * 1000;
    const qint64 start = clock_();
    qint64 now = start;
    // A step costs what the layout does to reach its next check point (nothing within what is laid
    // out), known once taken: the slice stops before a step that would end past its time if it took
    // as long as the longest one so far.
    qint64 longest = 0;
    const int end = document_->characterCount();
    while (reached_ < end && now - start + longest <= budget) {
        reached_ = std::min(end, reached_ + stride);
        // Lays the document out up to the block at that place, if it is not yet.
        layout_->blockBoundingRect(document_->findBlock(reached_ - 1));
        const qint64 after = clock_();
        longest = std::max(longest, after - now);
        now = after;
    }
    if (reached_ < end)
        slices_.start();
    else
        pending_ = false;
    if (sliced_)
        sliced_();
}

} // namespace tavrine
