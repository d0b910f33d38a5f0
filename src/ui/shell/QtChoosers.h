#pragma once

// The model's folder and file choosers: Qt's own file dialog (so that its prompt and size can be
// set), 680 by 420 px, modal, above every other window of the application and stacked on the one
// the user is working in.

#include "model/ports/Choosers.h"

#include <QFileDialog>

#include <functional>
#include <optional>

class QWidget;

namespace tavrine {

class WindowActivator;

class QtChoosers final : public Choosers {
public:
    static constexpr QSize dialogSize{680, 420};

    // `owner` names the window a chooser is stacked on (none: a free window); `activator` may be null.
    explicit QtChoosers(std::function<QWidget*()> owner = {}, const WindowActivator* activator = nullptr);

    // The next folder request is answered with `folder` without asking, as if the user had chosen it
    // (the command line's library folder).
    void answerNextFolderWith(const QString& folder) { presetFolder_ = folder; }

    std::optional<QString> chooseFolder(const QString& title, const QString& prompt,
                                        const QString& startFolder) override;
    std::optional<QString> chooseFile(const QString& title, const QString& prompt,
                                      const QString& startFolder) override;

private:
    std::optional<QString> run(const QString& title, const QString& prompt, const QString& startFolder,
                               QFileDialog::FileMode mode);

    std::function<QWidget*()> owner_;
    const WindowActivator* activator_;
    std::optional<QString> presetFolder_;
};

} // namespace tavrine
