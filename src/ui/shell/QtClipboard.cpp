/*
 * Replaces the clipboard's text, clearing it first; the explicit mode leaves X11's mouse selection
 * alone.
 */
#include "ui/shell/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavrine {

void QtClipboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(text, QClipboard::Clipboard);
}

} // namespace tavrine
