/*
 * Parses the command line into LaunchOptions and turns the result into requests for an instance.
 * Parsing stops with an Error at the first bad argument, so a returned object holds only accepted
 * options. The two request lists differ only when neither panel option is given: requests() then
 * still asks for the panel, ownRequests() does not.
 */
#include "desktop/LaunchOptions.h"

#include "core/Error.h"

#include <QDir>
#include <QFileInfo>

namespace tavrine {

LaunchOptions LaunchOptions::parse(const QStringList& arguments, const QString& workingFolder) {
    LaunchOptions options;
    // Starts at 1 because the first argument is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == u"--toggle") {
            options.toggle = true;
        } else if (argument == u"--show") {
            options.show = true;
        } else if (argument == u"--measure-startup") {
            options.measureStartup = true;
        } else if (argument == u"--help" || argument == u"-h") {
            options.showHelp = true;
        } else if (argument == u"--version") {
            options.showVersion = true;
        } else if (argument == u"--library" || argument.startsWith(u"--library=")) {
            QString folder;
            if (argument == u"--library") {
                // Steps onto the next argument, which is taken as the folder whatever it looks
                // like; the loop's own increment then moves past it.
                if (++i == arguments.size())
                    throw Error(u"tavrine: --library needs a folder."_qs);
                folder = arguments[i];
            } else {
                // sizeof counts the terminating null, hence the minus one: the prefix is 10
                // characters, so "--library=notes" leaves "notes".
                folder = argument.mid(qsizetype(sizeof("--library=") - 1));
            }
            // Catches "--library=" and an empty separate argument, which would otherwise resolve
            // to the working folder itself.
            if (folder.isEmpty())
                throw Error(u"tavrine: --library needs a folder."_qs);
            // An absolute folder ignores the working folder. From /home/u, "../notes" ends up as
            // /home/notes once cleaned. When the option is repeated, each folder is checked and
            // the last one is kept.
            const QFileInfo info(QDir(workingFolder), folder);
            if (!info.isDir())
                throw Error(u"tavrine: %1 is not a folder."_qs.arg(folder));
            options.library = QDir::cleanPath(info.absoluteFilePath());
        } else {
            throw Error(u"tavrine: unknown argument %1 (see tavrine --help)."_qs.arg(argument));
        }
    }
    return options;
}

QString LaunchOptions::helpText() {
    return u"Usage: tavrine [--toggle | --show] [--library DIR]\n"
           "Keyboard-first search over a folder of Markdown entries. Only one tavrine runs per user; a\n"
           "second start hands its request to the running one.\n"
           "\n"
           "  --toggle           show the search panel, or hide it when it has the focus\n"
           "  --show             show the search panel (at once when tavrine starts)\n"
           "  --library DIR      make DIR the library, as \"Import Markdown Directory...\" does\n"
           "  --measure-startup  show the panel once, print start-up timings and memory, and quit\n"
           "  --help             print this text\n"
           "  --version          print the version\n"_qs;
}

QList<InstanceRequest> LaunchOptions::requests() const {
    QList<InstanceRequest> requests;
    if (library)
        requests.append({InstanceRequest::Kind::chooseLibrary, *library});
    // Toggle wins when both panel options are given; a plain start and --show both ask for show.
    requests.append({toggle ? InstanceRequest::Kind::toggle : InstanceRequest::Kind::show, {}});
    return requests;
}

QList<InstanceRequest> LaunchOptions::ownRequests() const {
    QList<InstanceRequest> requests;
    if (library)
        requests.append({InstanceRequest::Kind::chooseLibrary, *library});
    if (toggle)
        requests.append({InstanceRequest::Kind::toggle, {}});
    else if (show)
        requests.append({InstanceRequest::Kind::show, {}});
    return requests;
}

} // namespace tavrine
