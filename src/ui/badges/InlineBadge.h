#pragma once

// A short fact (an entry's type, its number of variants) in small monospaced capitals on a faint
// capsule.

#include "ui/badges/CapsuleLabel.h"

namespace tavrine {

CapsuleLabelStyle inlineBadgeStyle();

class InlineBadge : public CapsuleLabel {
public:
    explicit InlineBadge(const QString& text, QWidget* parent = nullptr);
    void setText(const QString& text);
};

} // namespace tavrine
