/*
 * Tells from the parsed URL alone whether a link opens: a scheme not listed here falls through to
 * false.
 */
#include "model/detail/NoteLinks.h"

namespace tavrine {

bool opensNoteLink(const QUrl& url) {
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http"_qs || scheme == u"https"_qs)
        return !url.host().isEmpty();
    if (scheme == u"mailto"_qs)
        return !url.path().isEmpty();
    return false;
}

} // namespace tavrine
