#pragma once

// A titled multi-line editor of the creator: the title in the caption style over a plain-text
// editor on the theme's command fill, in the body font or its monospaced design. The editor is at
// least its minimum height and grows with its text up to a limit, then scrolls. Tab moves the
// focus on; Return makes a new line.

#include <QWidget>

class QTextEdit;

namespace tavrine {

class CreatorInputBox;
class TextLabel;

class CreatorEditor : public QWidget {
    Q_OBJECT

public:
    CreatorEditor(const QString& title, int minimumHeight, bool monospaced, QWidget* parent = nullptr);

    QString title() const;
    QString text() const;
    void setText(const QString& text);
    QTextEdit* textEdit() const { return edit_; }
    bool isMonospaced() const { return monospaced_; }
    int minimumEditorHeight() const { return minimumHeight_; }
    // The editor's height now, without the padding around it.
    int editorHeight() const;

    // The padding around the editor inside its fill.
    static constexpr int padding = 6;

signals:
    void edited(const QString& text);
    // The text cursor moved or the editor grew: its form keeps it in view.
    void cursorMoved(QWidget* editor, const QRect& cursor);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();
    void fitHeight();

    TextLabel* title_;
    CreatorInputBox* box_;
    QTextEdit* edit_;
    int minimumHeight_;
    bool monospaced_;
    bool settingText_ = false;
};

} // namespace tavrine
