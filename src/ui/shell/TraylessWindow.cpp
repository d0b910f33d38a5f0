#include "ui/shell/TraylessWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrine {

TraylessWindow::TraylessWindow(ShellActions actions, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , actions_(std::move(actions)) {
    setObjectName(u"traylessWindow"_qs);
    setWindowTitle(u"tavrine"_qs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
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
    setFixedSize(sizeHint().expandedTo(QSize(260, 0)));
}

void TraylessWindow::setLibraryChosen(bool chosen) {
    for (auto it = buttons_.cbegin(); it != buttons_.cend(); ++it)
        it.value()->setEnabled(isShellActionEnabled(it.key(), chosen));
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
