/*
 * Turns login start on and off by writing or removing a desktop entry, and finds out the current
 * state by parsing the entries on disk. No state is cached: each query reads the files again, the
 * user's entry first and a system one only when the user's cannot be opened. Switching off
 * therefore depends on whether a system entry exists, because deleting the user's file would bring
 * that one back into effect.
 */
#include "model/settings/LaunchAtLogin.h"

#include "core/Error.h"
#include "core/store/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace tavrine {

namespace {

QString defaultProgram() {
    // An AppImage runs from a mount that is gone after the session; the image itself is what to start.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    return appImage.isEmpty() ? QCoreApplication::applicationFilePath() : appImage;
}

QStringList defaultSystemFolders() {
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = u"/etc/xdg"_qs;
    QStringList folders;
    // Order is kept, since earlier folders take precedence: "/etc/xdg:/opt/xdg" gives
    // /etc/xdg/autostart, then /opt/xdg/autostart.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        folders.append(dir + u"/autostart"_qs);
    return folders;
}

// The keys of the [Desktop Entry] group that decide whether it starts anything.
struct EntryState {
    bool exists = false;
    bool application = false;
    bool hidden = false;
    bool switchedOff = false;
};

// Scans line by line and keeps only the three keys that matter; a key given twice takes its last
// value. A file that cannot be opened comes back with exists false, which isRegistered treats like
// a missing one.
EntryState readEntry(const QString& path) {
    EntryState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return state;
    state.exists = true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    bool inEntry = false;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, can carry keys of the same name, so a new
            // header ends the reading of keys until the main group appears again.
            inEntry = line == u"[Desktop Entry]"_qs;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Cutting at the first equals sign leaves later ones in the value. The comparisons below
        // are case-sensitive, so "True" does not count as true.
        const QString value = line.mid(equals + 1).trimmed();
        if (key == u"Type"_qs)
            state.application = value == u"Application"_qs;
        else if (key == u"Hidden"_qs)
            state.hidden = value == u"true"_qs;
        else if (key == u"X-GNOME-Autostart-enabled"_qs)
            state.switchedOff = value == u"false"_qs;
    }
    return state;
}

void writeEntry(const QString& path, const QString& body) {
    // The autostart folder may not exist yet in a new user profile.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomically(path, body.toUtf8());
}

} // namespace

LaunchAtLogin::LaunchAtLogin()
    : LaunchAtLogin(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        u"/autostart"_qs,
                    defaultSystemFolders(), defaultProgram()) {}

LaunchAtLogin::LaunchAtLogin(QString userFolder, QStringList systemFolders, QString program)
    : userFolder_(std::move(userFolder))
    , systemFolders_(std::move(systemFolders))
    , program_(std::move(program)) {}

QString LaunchAtLogin::userEntryPath() const {
    return userFolder_ + u'/' + QLatin1String(fileName);
}

QString LaunchAtLogin::systemEntryPath() const {
    // The first folder holding the file wins, even if its entry is hidden; later folders are not
    // consulted.
    for (const QString& folder : systemFolders_) {
        const QString path = folder + u'/' + QLatin1String(fileName);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool LaunchAtLogin::isRegistered() const {
    EntryState state = readEntry(userEntryPath());
    // A user entry that exists settles the answer alone, so a hidden one gives false without a
    // look at the system's.
    if (!state.exists) {
        const QString system = systemEntryPath();
        if (system.isEmpty())
            return false;
        state = readEntry(system);
    }
    return state.exists && state.application && !state.hidden && !state.switchedOff;
}

void LaunchAtLogin::setRegistered(bool registered) const {
    const QString path = userEntryPath();
    if (registered) {
        // Replaces whatever the user's entry held, including a Hidden=true left by an earlier
        // switch-off.
        writeEntry(path, u"[Desktop Entry]\nType=Application\nName=tavrine\n"
                         u"Comment=Search launcher for a personal knowledge base\nExec="_qs +
                             execValue(program_) +
                             u"\nIcon=tavrine\nTerminal=false\nX-GNOME-Autostart-enabled=true\n"_qs);
        return;
    }
    if (!systemEntryPath().isEmpty()) {
        // Removing ours would let the system's entry start the program again.
        writeEntry(path, u"[Desktop Entry]\nType=Application\nName=tavrine\nHidden=true\n"_qs);
        return;
    }
    // A file that is already absent is no failure, so switching off twice does not throw.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw IoError(u"Could not remove "_qs + path + u"."_qs);
}

// Escapes in layers whose order matters: percent signs, then the characters special inside double
// quotes, then the backslashes of the result. For example /opt/a$b first becomes /opt/a\$b and
// ends as "/opt/a\\$b", while /opt/50%/app needs no quotes and becomes /opt/50%%/app.
QString LaunchAtLogin::execValue(const QString& program) {
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_qs;
    bool needsQuotes = false;
    for (const QChar character : program)
        needsQuotes = needsQuotes || reserved.contains(character);
    // A literal percent sign is doubled in any case: the Exec line gives % its own meaning.
    QString escaped = program;
    escaped.replace(u'%', u"%%"_qs);
    if (!needsQuotes)
        return escaped;
    QString quoted;
    for (const QChar character : escaped) {
        if (character == u'"' || character == u'`' || character == u'$' || character == u'\\')
            quoted.append(u'\\');
        quoted.append(character);
    }
    // The entry's own string escapes come on top: a backslash is written as two.
    quoted.replace(u'\\', u"\\\\"_qs);
    return u'"' + quoted + u'"';
}

} // namespace tavrine
