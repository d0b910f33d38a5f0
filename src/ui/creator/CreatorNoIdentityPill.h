#pragma once

// The pill that chooses no identity badge: a slashed seal and "No identity" in a capsule, in the
// accent colour with a check mark while selected, in the secondary colour otherwise.

#include "ui/badges/PickerButton.h"

namespace tavrine {

class CreatorNoIdentityPill : public PickerButton {
    Q_OBJECT

public:
    explicit CreatorNoIdentityPill(QWidget* parent = nullptr);

    bool selected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

} // namespace tavrine
