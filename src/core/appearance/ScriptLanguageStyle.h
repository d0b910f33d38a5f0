#pragma once

#include "core/appearance/AppearanceColor.h"

#include <QString>

namespace tavrine {

// How a script's language is shown on its pill: the text, a symbol and a colour.
struct ScriptLanguageStyle {
    QString text; // the trimmed language upper-cased, or "SCRIPT" without one
    QString icon;
    AppearanceColor color;

    friend bool operator==(const ScriptLanguageStyle&, const ScriptLanguageStyle&) = default;
};

ScriptLanguageStyle scriptLanguageStyle(const QString& language);

} // namespace tavrine
