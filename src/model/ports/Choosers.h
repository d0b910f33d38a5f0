#pragma once

#include <QString>

#include <optional>

namespace tavrine {

// The modal folder and file choosers. Each brings the application forward, shows one chooser above
// every other window of the application with the given title and accept-button prompt, open in
// `startFolder` (ChooserStart says which), and returns the chosen absolute path, or none when the user
// cancelled.
class Choosers {
public:
    virtual ~Choosers() = default;
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& prompt,
                                                const QString& startFolder) = 0;
    // Any file; the caller checks its type.
    virtual std::optional<QString> chooseFile(const QString& title, const QString& prompt,
                                              const QString& startFolder) = 0;
};

} // namespace tavrine
