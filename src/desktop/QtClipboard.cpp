#include "desktop/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavrine {

void QtClipboard::setText(const QString& text) {
    // Replaced at once, never cleared first: the new text's data holds nothing else, and a clipboard left
    // without an owner for a moment is taken by a clipboard manager (XWayland's under weston), which then
    // refuses the new claim.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

} // namespace tavrine
