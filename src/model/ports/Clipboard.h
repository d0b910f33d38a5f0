#pragma once

#include <QString>

namespace tavrine {

// The system clipboard, as the model uses it: plain text replaces whatever it held.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

} // namespace tavrine
