#pragma once

// Where long notes are rendered, and freed: off the interface's thread, one at a time, on a thread of
// their own.
// A note opened again while the render of its closed detail is still stopping waits for that one
// instead of running beside it, so the memory of two renders is never taken at once.
//
// A render is asked to stop through its flag, which it reads between small steps, and frees what it
// made. When the application quits, every render is stopped and the quit waits for the step under
// way only.

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace tavrine {
class CompactText;
}

namespace tavrine::NoteRendering {

// Set to stop the render it was given to.
using StopFlag = std::atomic<bool>;
// The work of one render; it reads the flag often, and returns soon once it is set, with false.
using Work = std::function<bool(const StopFlag& stop)>;

// Queues a render and returns its flag. A render stopped before its turn never starts.
std::shared_ptr<StopFlag> start(Work work);
// Stops every render, queued or under way, and waits for the one under way to return; frees what was
// given to `discard`. Done by itself when the application quits.
void stopAll();

// Decodes `note` on a thread beside the renders, for a render that waits for it while `stop` is not
// set: decoding megabytes takes a tenth of a second and more, which a close should not wait for. None
// once stopped; the decode then ends on its own and frees what it made (a quit waits for it).
std::optional<QString> decode(const CompactText& note, const StopFlag& stop);

// Frees `object` (a note's document, say: freeing a long one's blocks takes longer than a frame) on a
// thread of its own, soon, beside the renders, in the order given. It must have no parent and live on
// the calling thread (the interface's or a render's); nothing may use it any more. Meanwhile the
// interface thread sorts what comes back to its heap a slice at a time (a long note's layout is made
// there).
void discard(QObject* object);

// What renders did in this process, for tests and benchmarks.
struct Counts {
    int started = 0;
    int stopped = 0; // started and stopped before they were done, or stopped before their turn
    int running = 0;
    int mostAtOnce = 0;
    // The processor time the last render that ran took on its thread, whatever the machine's load.
    double lastCpuMilliseconds = 0;
    // Given to `discard` and not freed yet.
    int freeing = 0;
    // Slices the interface thread took to sort what freeing gave back to its heap, and whether it still
    // takes them.
    int settleSlices = 0;
    bool settling = false;
};
Counts counts();

} // namespace tavrine::NoteRendering
