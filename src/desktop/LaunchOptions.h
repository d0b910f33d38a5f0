#pragma once

// The command line of `tavrine`.
//   tavrine                    start (or show the running instance's search panel)
//   tavrine --toggle           show or hide the running instance's search panel
//   tavrine --show             start with the search panel shown (or show the running instance's)
//   tavrine --library DIR      make DIR the library, as "Import Markdown Directory..." does, then start
//   tavrine --measure-startup  start, show the panel, print start-up timings and memory, and quit

#include "desktop/InstanceRequest.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

struct LaunchOptions {
    bool toggle = false;
    bool show = false;
    std::optional<QString> library; // absolute and clean
    bool measureStartup = false;
    bool showHelp = false;
    bool showVersion = false;

    friend bool operator==(const LaunchOptions&, const LaunchOptions&) = default;

    // Throws an Error whose description says what is wrong with the arguments (the program's name
    // first). A relative library folder is taken from `workingFolder`.
    static LaunchOptions parse(const QStringList& arguments, const QString& workingFolder);
    static QString helpText();

    // What a start with these options asks of the running instance: the library first, then the panel.
    QList<InstanceRequest> requests() const;
    // What the first instance asks of itself once it is up: the library first, then the panel only when
    // asked for (a plain start stays in the tray).
    QList<InstanceRequest> ownRequests() const;
};

} // namespace tavrine
