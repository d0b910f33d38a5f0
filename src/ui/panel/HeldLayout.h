#pragma once

// Showing or hiding a widget makes Qt lay out each of its shown ancestors at once. A row being
// filled shows and hides several parts, and each would lay out the row and the list over all its
// rows again: while a HeldLayout lives its layout stays still; it lays out once when released.

#include <QLayout>

namespace tavrine {

class HeldLayout {
public:
    explicit HeldLayout(QLayout* layout)
        : layout_(layout)
        , wasEnabled_(layout->isEnabled()) {
        layout_->setEnabled(false);
    }
    HeldLayout(const HeldLayout&) = delete;
    HeldLayout& operator=(const HeldLayout&) = delete;
    ~HeldLayout() {
        layout_->setEnabled(wasEnabled_);
        if (wasEnabled_)
            layout_->activate();
    }

private:
    QLayout* layout_;
    bool wasEnabled_;
};

} // namespace tavrine
