#include "ui/settings/IssueRow.h"

#include "ui/kit/ElidedText.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolLabel.h"
#include "ui/kit/WrappedText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrine {

IssueRow::IssueRow(const ImportIssue& issue, QWidget* parent)
    : QWidget(parent)
    , issue_(issue)
    , path_(new ElidedText(issue.path, Qt::ElideMiddle))
    , message_(new WrappedText(issue.message, 2)) {
    setObjectName(u"issueRow"_qs);
    auto* warning = new SymbolLabel;
    warning->setFont(Fonts::caption());
    warning->setColor(AppearanceColor::system(SystemColor::orange));
    warning->setContent(u"exclamationmark.triangle.fill"_qs, {});
    path_->setFont(Fonts::caption());
    path_->setColor(AppearanceColor::system(SystemColor::primary));
    message_->setFont(Fonts::caption());
    message_->setColor(AppearanceColor::system(SystemColor::secondary));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(path_);
    texts->addWidget(message_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(warning, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

} // namespace tavrine
