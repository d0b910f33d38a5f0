#pragma once

// Keys as a user sends them: to the widget that holds the focus in the active window.

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace tavrine::testing {

// Presses Tab `tabs` times where the focus is, and answers the widget that then holds the focus when it
// is in `window`; null otherwise.
inline QWidget* focusAfterTabs(const QWidget* window, int tabs) {
    for (int tab = 0; tab < tabs; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    return focused && focused->window() == window ? focused : nullptr;
}

// A focused widget as a table names it: a button by its text, anything else by its object name.
inline QString focusName(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && !button->text().isEmpty() ? button->text() : widget->objectName();
}

// Shows `window` and asks for the focus; true once the window system has given it.
inline bool showFocused(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, 3000);
}

} // namespace tavrine::testing
