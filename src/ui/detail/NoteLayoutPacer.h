#pragma once

// Lays a shown note out in slices of a few milliseconds. Qt lays a document out lazily on the
// interface's thread, from a timer of its layout, in steps that double up to 200,000 characters: a few
// hundred milliseconds each for a long note, whatever its shape. The pacer takes those steps over: it
// holds back the layout's own timer and lays the document out a block at a time until a slice's time
// is up, then lets the interface answer before the next slice. The view scrolls over what is laid out
// so far, its scroll bar growing as the rest comes; a width change starts it again from the top.
//
// A block is still laid out whole, and the layout goes on to its next check point (2,000 pixels on)
// once asked: a slice takes another step only while the longest step it took would still end within
// its time, so it runs past its time only when one step alone does. The note's builder keeps blocks
// short for this.

#include <QObject>
#include <QTimer>

#include <functional>

class QAbstractTextDocumentLayout;
class QTextDocument;

namespace tavrine {

class NoteLayoutPacer : public QObject {
public:
    // How long a slice lays out before the interface gets its turn.
    static constexpr int sliceMilliseconds = 8;

    // Paces `document`'s layout, for as long as both live; a child of the document.
    explicit NoteLayoutPacer(QTextDocument* document);

    // Whether the document is laid out to its end at its present width.
    bool isDone() const { return !pending_; }
    // How far down the document is laid out so far, in pixels; all of it once done.
    qreal laidOutHeight() const;
    // Lays the document out up to `position` (in characters) now: a place the view must show at once.
    void layOutTo(int position);
    // How many slices it took, for tests and benchmarks.
    int slices() const { return sliceCount_; }
    // Called after each slice, on the document's thread.
    void setSliced(std::function<void()> sliced) { sliced_ = std::move(sliced); }
    // The clock slices are timed by, in nanoseconds: a monotonic one unless a test gives its own.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // Lays out no more, and calls nothing: the document is let go of.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restart();
    void slice();

    QTextDocument* document_;
    QAbstractTextDocumentLayout* layout_;
    QTimer slices_;
    // Laid out up to here, in characters.
    int reached_ = 0;
    bool pending_ = false;
    int sliceCount_ = 0;
    std::function<qint64()> clock_;
    bool stopped_ = false;
    std::function<void()> sliced_;
};

} // namespace tavrine
