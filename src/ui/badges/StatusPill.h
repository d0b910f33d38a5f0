#pragma once

// The search header's status: a symbol and a short text on a capsule, orange when emphasized.

#include "ui/badges/CapsuleLabel.h"

namespace tavrine {

CapsuleLabelStyle statusPillStyle(bool emphasized);

class StatusPill : public CapsuleLabel {
    Q_OBJECT

public:
    StatusPill(const QString& icon, const QString& text, bool emphasized = false, QWidget* parent = nullptr);
    void setStatus(const QString& icon, const QString& text, bool emphasized);
    bool emphasized() const { return emphasized_; }

protected:
    // The header lies on the bare panel background.
    QColor backing(const ThemeContext& theme) const override;

private:
    bool emphasized_ = false;
};

} // namespace tavrine
