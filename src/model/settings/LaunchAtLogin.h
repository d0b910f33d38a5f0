#pragma once

// Starting the application when the user logs in, through an XDG autostart entry: the user's
// $XDG_CONFIG_HOME/autostart/tavrine.desktop, which also overrides an entry a package installed in an
// $XDG_CONFIG_DIRS autostart folder.

#include <QString>
#include <QStringList>

namespace tavrine {

class LaunchAtLogin {
public:
    // `userFolder` is where the user's entry goes; `systemFolders` hold entries the system provides.
    // The defaults are the XDG folders of this session.
    LaunchAtLogin();
    LaunchAtLogin(QString userFolder, QStringList systemFolders, QString program);

    static constexpr const char* fileName = "tavrine.desktop";

    // Whether an entry starts the program at login: the user's, else a system one, is an application
    // entry that is neither hidden nor switched off.
    bool isRegistered() const;
    // Writes the user's entry, or removes it (writing a hidden one where a system entry would still
    // start the program). Throws an IoError naming the file when it cannot be written or removed.
    void setRegistered(bool registered) const;

    QString userEntryPath() const;
    // The Exec line's program, quoted where the desktop entry format needs it.
    static QString execValue(const QString& program);

private:
    QString systemEntryPath() const;

    QString userFolder_;
    QStringList systemFolders_;
    QString program_;
};

} // namespace tavrine
