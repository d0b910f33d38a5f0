#pragma once

// The editor of one command variant of a group, addressed by its position in the draft's list: a
// header with "Variant N" and, while more than one variant is left, a remove button; a Header field
// for the variant's name and monospaced editors for its command and expected output, on the
// theme's row fill. The variant's id is never shown.

#include "core/library/TavrineCommand.h"

#include <QWidget>

namespace tavrine {

class Button;
class CreatorEditor;
class CreatorField;
class TextLabel;

class CreatorCommandVariant : public QWidget {
    Q_OBJECT

public:
    explicit CreatorCommandVariant(qsizetype index, QWidget* parent = nullptr);

    qsizetype index() const { return index_; }
    void setIndex(qsizetype index);
    void setCanRemove(bool canRemove);
    // Shows the variant's texts (leaving a field that already holds its text alone).
    void setCommand(const TavrineCommand& command);

    TextLabel* titleLabel() const { return title_; }
    Button* removeButton() const { return remove_; }
    CreatorField* nameField() const { return name_; }
    CreatorEditor* commandEditor() const { return command_; }
    CreatorEditor* expectedOutputEditor() const { return expectedOutput_; }

signals:
    // One field of the variant at `index` changed.
    void nameEdited(qsizetype index, const QString& text);
    void commandEdited(qsizetype index, const QString& text);
    void expectedOutputEdited(qsizetype index, const QString& text);
    void removeRequested(qsizetype index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qsizetype index_;
    TextLabel* title_;
    Button* remove_;
    CreatorField* name_;
    CreatorEditor* command_;
    CreatorEditor* expectedOutput_;
};

} // namespace tavrine
