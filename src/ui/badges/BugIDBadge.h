#pragma once

// A bug ID on an orange capsule, in the monospaced face at black weight with a little tracking;
// 12 points compact, 18 regular. Given less room than its ID needs, the badge cuts it with an
// ellipsis; its text and accessible name stay whole.

#include "ui/badges/CapsuleLabel.h"

namespace tavrine {

CapsuleLabelStyle bugIDBadgeStyle(bool compact);

class BugIDBadge : public CapsuleLabel {
public:
    explicit BugIDBadge(const QString& bugID, bool compact = false, QWidget* parent = nullptr);
    void setBugID(const QString& bugID);
    bool compact() const { return compact_; }

private:
    bool compact_;
};

} // namespace tavrine
