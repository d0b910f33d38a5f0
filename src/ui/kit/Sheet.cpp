#include "ui/kit/Sheet.h"

#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedPanelBackground.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QStackedLayout>

namespace tavrine {

Sheet::Sheet(QWidget* anchor, SheetContent* content)
    : QDialog(anchor ? anchor->window() : nullptr)
    , content_(content) {
    setWindowModality(Qt::WindowModal);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(u"tavrine"_qs);
    ThemeScope* scope = ThemeScope::attach(this);
    const ThemeContext theme = ThemeScope::context(anchor);
    scope->setInheritedColorScheme(theme.environment.scheme);
    scope->setTokens(theme.tokens);
    scope->setBacking(Backing::sheet);

    // The content's wrapped texts have no height of their own, only one for a width: its layout would
    // otherwise hold it to the height they take at their narrowest, and spread the rest between its
    // parts. The sheet gives it its height for the sheet's width instead.
    if (QLayout* layout = content_->layout())
        layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* background = new ThemedPanelBackground(false);
    stack->addWidget(content_);
    stack->addWidget(background);
    content_->raise();
    connect(content_, &SheetContent::done, this, [this] {
        finished_ = true;
        accept();
    });
    // Return and Enter press the default action wherever the focus is in the sheet: as keys, a focused
    // button would take them first and press itself (Space presses the focused button).
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, content_, &SheetContent::pressDefault);
    }
    setFixedWidth(content_->minimumWidth() > 0 ? content_->minimumWidth() : content_->sizeHint().width());
    content_->installEventFilter(this);
    fitHeight();
}

void Sheet::fitHeight() {
    // A content of a fixed height keeps it; any other is as tall as it is at the sheet's width,
    // following its changes.
    if (content_->minimumHeight() == content_->maximumHeight())
        setFixedHeight(content_->minimumHeight());
    else
        setFixedHeight(content_->hasHeightForWidth() ? content_->heightForWidth(width())
                                                     : content_->sizeHint().height());
}

bool Sheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        fitHeight();
    return QDialog::eventFilter(watched, event);
}

Sheet* Sheet::present(QWidget* anchor, SheetContent* content, const QString& objectName) {
    auto* sheet = new Sheet(anchor, content);
    sheet->setObjectName(objectName);
    sheet->open();
    return sheet;
}

void Sheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        content_->cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        content_->pressDefault();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void Sheet::done(int result) {
    // Closed without one of its actions (the window closed): that is a cancel.
    if (!finished_) {
        finished_ = true;
        disconnect(content_, &SheetContent::done, this, nullptr);
        content_->cancel();
    }
    QDialog::done(result);
    deleteLater();
}

} // namespace tavrine
