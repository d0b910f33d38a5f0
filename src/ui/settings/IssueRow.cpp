/*
 * Lays out one import issue as a row, with a warning symbol on the left and the path above its
 * message on the right.
 */
#include "ui/settings/IssueRow.h"
#include "ui/kit/CutByDesign.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrine {

IssueRow::IssueRow(const ImportIssue& issue, QWidget* parent)
    : QWidget(parent)
    , issue_(issue)
    , path_(new TextLabel({}, issue.path, Fonts::caption(), AppearanceColor::system(SystemColor::primary)))
    , message_(new TextLabel({}, issue.message, Fonts::caption(),
                             AppearanceColor::system(SystemColor::secondary))) {
    setObjectName(u"issueRow"_qs);
    auto* warning = new TextLabel(u"exclamationmark.triangle.fill"_qs, {}, Fonts::caption(),
                                  AppearanceColor::system(SystemColor::orange));
    // Cutting in the middle keeps the start of a long path and the file name at its end.
    path_->setElideMode(Qt::ElideMiddle);
    setCutByDesign(path_);
    message_->setWrapping(true, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(path_);
    texts->addWidget(message_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Aligned to the top, the symbol stays beside the path when the message wraps.
    row->addWidget(warning, 0, Qt::AlignTop);
    row->addSpacing(SymbolLine::spacing);
    // The texts take all the width the symbol leaves.
    row->addLayout(texts, 1);
}

} // namespace tavrine
