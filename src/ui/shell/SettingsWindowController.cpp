/*
 * Builds one settings window on the first show() and reuses it: every call places it on the screen
 * under the mouse pointer, shows it and brings it to the front, through the activator when there
 * is one.
 */
#include "ui/shell/SettingsWindowController.h"

#include "ui/shell/TavrineWindowLevel.h"
#include "ui/shell/WindowActivator.h"
#include "ui/shell/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrine {

SettingsWindowController::SettingsWindowController(ContentFactory makeContent,
                                                   const WindowActivator* activator, QObject* parent)
    : QObject(parent)
    , makeContent_(std::move(makeContent))
    , activator_(activator) {}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show() {
    if (!window_) {
        window_ =
            std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
        window_->setObjectName(u"settingsWindow"_qs);
        window_->setWindowTitle(u"tavrine Settings"_qs);
        window_->setFixedSize(windowSize);
        // The level must be set before the window is first shown, so it belongs to the part that
        // runs once.
        TavrineWindowLevel::apply(*window_, TavrineWindowLevel::settings);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (makeContent_) {
            // The layout makes the widget a child of the window, which deletes it from then on;
            // hence the release.
            if (std::unique_ptr<QWidget> content = makeContent_())
                layout->addWidget(content.release());
        }
    }
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // The pointer can lie on no screen, and then screenAt() gives null.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        window_->move(centredOrigin(screen->availableGeometry(), window_->frameGeometry().size()));
    // Unlike show(), this also restores a minimised window.
    window_->showNormal();
    if (activator_) {
        activator_->activate(*window_);
    } else {
        window_->raise();
        window_->activateWindow();
    }
}

} // namespace tavrine
