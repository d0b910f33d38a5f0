#pragma once

// A script's language on a capsule of the language's colour, with its symbol.

#include "ui/badges/CapsuleLabel.h"

namespace tavrine {

CapsuleLabelStyle scriptLanguagePillStyle(const AppearanceColor& color, bool compact);

class ScriptLanguagePill : public CapsuleLabel {
public:
    explicit ScriptLanguagePill(const QString& language, bool compact = false, QWidget* parent = nullptr);
    void setLanguage(const QString& language);

private:
    bool compact_;
};

} // namespace tavrine
