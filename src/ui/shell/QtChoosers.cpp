/*
 * Runs both kinds of chooser through one blocking dialog and returns a cleaned absolute path, or
 * nothing when the user cancels. A folder request first looks for a preset answer, which bypasses
 * the dialog; a file request goes straight to it. The owner function is called at each run, so the
 * dialog is stacked on the window it names at that moment.
 */
#include "ui/shell/QtChoosers.h"

#include "ui/shell/TavrineWindowLevel.h"
#include "ui/shell/WindowActivator.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace tavrine {

QtChoosers::QtChoosers(std::function<QWidget*()> owner, const WindowActivator* activator)
    : owner_(std::move(owner))
    , activator_(activator) {}

std::optional<QString> QtChoosers::chooseFolder(const QString& title, const QString& prompt,
                                                const QString& startFolder) {
    // The exchange empties the preset as it hands it over, so it answers one request and the next
    // opens the dialog.
    if (presetFolder_)
        return std::exchange(presetFolder_, std::nullopt);
    return run(title, prompt, startFolder, QFileDialog::Directory);
}

std::optional<QString> QtChoosers::chooseFile(const QString& title, const QString& prompt,
                                              const QString& startFolder) {
    return run(title, prompt, startFolder, QFileDialog::ExistingFile);
}

std::optional<QString> QtChoosers::run(const QString& title, const QString& prompt,
                                       const QString& startFolder, QFileDialog::FileMode mode) {
    // Without a folder the dialog would open in the program's working directory.
    QFileDialog dialog(owner_ ? owner_() : nullptr, title,
                       startFolder.isEmpty() ? QDir::homePath() : startFolder);
    dialog.setObjectName(u"chooser"_qs);
    // Qt's own dialog: the desktop's may ignore the prompt and the size.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, prompt);
    dialog.resize(dialogSize);
    TavrineWindowLevel::apply(dialog, TavrineWindowLevel::picker);
    // exec() blocks, so the activation is queued for its event loop, by when the dialog has been
    // shown.
    QTimer::singleShot(0, &dialog, [this, &dialog] {
        if (activator_)
            activator_->activate(dialog);
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    // Resolves dots and doubled separators: /srv/a/../b becomes /srv/b.
    return QDir::cleanPath(QFileInfo(chosen.first()).absoluteFilePath());
}

} // namespace tavrine
