#pragma once

// Which links of a note open when clicked. A note is the user's own Markdown, but it may come from
// anywhere: only web pages and e-mail addresses open, never a local file, a program or a link the
// desktop would hand to some other handler.

#include <QUrl>

namespace tavrine {

// An absolute http or https address with a host, or a mailto address.
bool opensNoteLink(const QUrl& url);

} // namespace tavrine
