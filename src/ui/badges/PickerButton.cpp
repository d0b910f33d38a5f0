/*
 * Gives picker buttons their keyboard handling, scrolling into view and focus ring, while
 * subclasses paint the rest. Buttons need no registration: those sharing a parent widget form a
 * row. An arrow key moves the focus along it, and the button that receives the focus then scrolls
 * itself into view.
 */
#include "ui/badges/PickerButton.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/theme/ThemeScope.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace tavrine {

PickerButton::PickerButton(QWidget* parent)
    : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// Includes this button, in the parent's child order and not by position on screen, so buttons must
// be created in the order they are shown.
QList<PickerButton*> PickerButton::row() const {
    if (!parentWidget())
        return {};
    return parentWidget()->findChildren<PickerButton*>(Qt::FindDirectChildrenOnly);
}

void PickerButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const QList<PickerButton*> buttons = row();
        const qsizetype index = buttons.indexOf(this);
        const qsizetype next = index + (event->key() == Qt::Key_Right ? 1 : -1);
        // The focus stops at both ends: Left on the first button gives -1 and does nothing. The
        // key is still used up, so the base class does not apply its own arrow handling.
        if (index >= 0 && next >= 0 && next < buttons.size())
            buttons[next]->setFocus(Qt::TabFocusReason);
        return;
    }
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void PickerButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    // Keep the focused button in view while the keyboard walks a scrolling row.
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(ancestor)) {
            scroll->ensureWidgetVisible(this, 8, 0);
            break;
        }
    }
    update();
}

void PickerButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}

void PickerButton::paintFocusRing(QPainter& painter, const QPainterPath& shape, const QColor& under) const {
    if (!hasFocus())
        return;
    // Qualified because the member of the same name hides the free function.
    tavrine::paintFocusRing(painter, shape, ThemeScope::context(this), under);
}

} // namespace tavrine
