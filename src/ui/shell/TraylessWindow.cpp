#include "ui/shell/TraylessWindow.h"

#include "model/StatusTexts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrine {

TraylessWindow::TraylessWindow(ShellActions actions, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , actions_(std::move(actions))
    , shortcutHint_(new QLabel(this)) {
    setObjectName(u"traylessWindow"_qs);
    setWindowTitle(u"tavrine"_qs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    shortcutHint_->setObjectName(u"shortcutHint"_qs);
    shortcutHint_->setAlignment(Qt::AlignCenter);
    layout->addWidget(shortcutHint_);
    layout->addSpacing(4);
    for (const ShellMenuItem& item : shellMenuItems()) {
        if (!item.action) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Sunken);
            layout->addWidget(divider);
            continue;
        }
        auto* button = new QPushButton(item.text, this);
        button->setObjectName(u"menuAction:"_qs + item.text);
        const ShellAction action = *item.action;
        connect(button, &QPushButton::clicked, this, [this, action] { actions_.run(action); });
        layout->addWidget(button);
        buttons_.insert(action, button);
    }
    layout->addStretch();
    setLibraryChosen(false);
    setShortcutDescription(status::shortcutNotSet);
}

void TraylessWindow::setLibraryChosen(bool chosen) {
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        it.value()->setEnabled(isShellActionEnabled(it.key(), chosen));
}

void TraylessWindow::setShortcutDescription(const QString& description) {
    shortcutHint_->setText(description.isEmpty() || description == status::shortcutNotSet
                               ? u"No key opens the search panel: choose one in Settings."_qs
                               : u"%1 opens the search panel."_qs.arg(description));
    // The window fits the line; a longer shortcut widens it.
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

QString TraylessWindow::shortcutHint() const {
    return shortcutHint_->text();
}

} // namespace tavrine

namespace tavrine {

void TraylessWindow::closeEvent(QCloseEvent* event) {
    // Only the user's close (the title bar's button) is turned into minimising; the application's own
    // closing of its windows goes through.
    if (!event->spontaneous())
        return;
    event->ignore();
    showMinimized();
}

} // namespace tavrine
