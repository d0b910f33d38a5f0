#pragma once

#include "model/async/Background.h"
#include "model/async/TaskScope.h"

#include <QThreadPool>

namespace tavrine::async {

// Where the model's pieces do their work: the thread pools and the one task scope the model owns. The
// model declares the scope last, so that no task outlives a piece.
struct Workers {
    // Searches, kept apart from the library's work so that a long import never holds up a search.
    QThreadPool& searchPool;
    // Imports, walks, reading every entry.
    QThreadPool& libraryPool;
    TaskScope& tasks;
};

} // namespace tavrine::async
