#pragma once

// One file that failed to import: an orange warning symbol beside the file's path (one line, cut in
// the middle) over the reason (at most two lines).

#include "core/library/ImportSummary.h"

#include <QWidget>

namespace tavrine {

class TextLabel;

class IssueRow : public QWidget {
    Q_OBJECT

public:
    explicit IssueRow(const ImportIssue& issue, QWidget* parent = nullptr);

    const ImportIssue& issue() const { return issue_; }
    TextLabel* pathText() const { return path_; }
    TextLabel* messageText() const { return message_; }

private:
    ImportIssue issue_;
    TextLabel* path_;
    TextLabel* message_;
};

} // namespace tavrine
