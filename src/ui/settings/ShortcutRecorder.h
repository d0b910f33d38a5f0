#pragma once

// Records the search shortcut: a field that shows the current combination; clicking it (or Tab and
// Space) starts listening, the next key with its modifiers becomes the new shortcut, Escape stops
// without a change, Backspace or Delete clears it. While it listens the desktop-wide shortcut is let
// go, so pressing the current combination reaches it. A combination that would take typing away
// from other programs is refused with a hint.

#include <QKeyCombination>
#include <QWidget>

#include <optional>

namespace tavrine {

class ShellSettings;
class SymbolButton;

class ShortcutRecorder : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutRecorder(ShellSettings& shell, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return recording_; }
    // What the field shows.
    QString displayedText() const;
    // The hint after a refused combination; empty otherwise.
    const QString& hint() const { return hint_; }
    SymbolButton* clearButton() const { return clear_; }

    void startRecording();
    void stopRecording();

    QSize sizeHint() const override;

signals:
    void hintChanged(const QString& hint);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHint(const QString& hint);

    ShellSettings& shell_;
    // Set before the clear button is made: adding that child already sends this widget an event.
    bool recording_ = false;
    SymbolButton* clear_;
    QString hint_;
};

} // namespace tavrine
