#pragma once

// The row under the creator's form: the state line (the last save's error in red, else the draft's
// first problem, else "Ready to create" in green) over the file the entry would become, then Cancel
// and "Create & Index", which shows a spinner while a save runs.

#include "model/creator/CreatorFooterState.h"

#include <QWidget>

namespace tavrine {

class CreatorButton;
class CreatorLabel;

class CreatorFooter : public QWidget {
public:
    explicit CreatorFooter(QWidget* parent = nullptr);

    void setState(const CreatorFooterState& state, bool isSaving);
    const CreatorFooterState& state() const { return state_; }

    CreatorLabel* stateLine() const { return stateLine_; }
    CreatorLabel* destinationLine() const { return destination_; }
    CreatorButton* cancelButton() const { return cancel_; }
    CreatorButton* createButton() const { return create_; }

    // An error is cut after this many lines.
    static constexpr int errorLineLimit = 2;

private:
    CreatorFooterState state_;
    CreatorLabel* stateLine_;
    CreatorLabel* destination_;
    CreatorButton* cancel_;
    CreatorButton* create_;
};

} // namespace tavrine
