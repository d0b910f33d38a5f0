#pragma once

// A tooltip that shows its text as it is: Qt draws a tooltip that looks like markup as markup, so such
// text (a badge label the user typed) is escaped inside a paragraph instead.

#include <QString>
#include <QTextDocument>

namespace tavrine {

inline QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? u"<p>"_qs + text.toHtmlEscaped() + u"</p>"_qs : text;
}

} // namespace tavrine
