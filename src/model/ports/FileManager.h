#pragma once

#include <QString>

namespace tavrine {

// The desktop's file manager, as the settings window uses it.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Shows the file or folder at the absolute `path` selected in a file-manager window, or, where
    // no file manager answers, opens the folder that holds it. Returns at once: the desktop answers
    // later.
    virtual void showItem(const QString& path) = 0;
};

} // namespace tavrine
