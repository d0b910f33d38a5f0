#pragma once

// The row under the creator's form: the state line (the last save's error in red, else the draft's
// first problem, else "Ready to create" in green) over the file the entry would become, then Cancel
// and "Create & Index", which shows a spinner while a save runs.

#include "model/creator/CreatorFooterState.h"

#include <QWidget>

namespace tavrine {

class Button;
class TextLabel;

class CreatorFooter : public QWidget {
public:
    explicit CreatorFooter(QWidget* parent = nullptr);

    void setState(const CreatorFooterState& state, bool isSaving);
    const CreatorFooterState& state() const { return state_; }

    TextLabel* stateLine() const { return stateLine_; }
    TextLabel* destinationLine() const { return destination_; }
    Button* cancelButton() const { return cancel_; }
    Button* createButton() const { return create_; }

    // An error is cut after this many lines.
    static constexpr int errorLineLimit = 2;

protected:
    bool event(QEvent* event) override;

private:
    CreatorFooterState state_;
    TextLabel* stateLine_;
    TextLabel* destination_;
    Button* cancel_;
    Button* create_;
};

} // namespace tavrine
