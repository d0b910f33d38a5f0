#include "ui/badges/BugIDBadge.h"

#include "ui/theme/QtAppearance.h"

namespace tavrine {

CapsuleLabelStyle bugIDBadgeStyle(bool compact) {
    QFont font = toQFont(FontDesign::monospaced, compact ? 12 : 18, FontWeight::black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    const AppearanceColor orange = AppearanceColor::system(SystemColor::orange);
    return CapsuleLabelStyle{font,
                             compact ? QMarginsF(8, 3, 8, 3) : QMarginsF(12, 7, 12, 7),
                             orange,
                             orange.opacity(compact ? 0.16 : 0.22),
                             orange.opacity(0.35),
                             1};
}

BugIDBadge::BugIDBadge(const QString& bugID, bool compact, QWidget* parent)
    : CapsuleLabel(parent)
    , compact_(compact) {
    // A bug ID can be any length without a space: it is cut where its row or card has no more room.
    setCutsText(true);
    setBugID(bugID);
}

void BugIDBadge::setBugID(const QString& bugID) {
    setContent({}, bugID, bugIDBadgeStyle(compact_));
}

} // namespace tavrine
