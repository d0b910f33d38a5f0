#pragma once

// One file that failed to import: an orange warning symbol beside the file's path (one line, cut in
// the middle) over the reason (at most two lines).

#include "core/library/ImportSummary.h"

#include <QWidget>

namespace tavrine {

class ElidedText;
class WrappedText;

class IssueRow : public QWidget {
    Q_OBJECT

public:
    explicit IssueRow(const ImportIssue& issue, QWidget* parent = nullptr);

    const ImportIssue& issue() const { return issue_; }
    ElidedText* pathText() const { return path_; }
    WrappedText* messageText() const { return message_; }

private:
    ImportIssue issue_;
    ElidedText* path_;
    WrappedText* message_;
};

} // namespace tavrine
