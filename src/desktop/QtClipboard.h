#pragma once

// The model's clipboard: the desktop's clipboard selection (what Ctrl+V pastes). On X11 the text lives
// in this process, which serves it for as long as it runs.

#include "model/ports/Clipboard.h"

namespace tavrine {

class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
};

} // namespace tavrine
