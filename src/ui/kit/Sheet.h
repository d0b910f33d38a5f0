#pragma once

// A sheet over a window (the settings window's dialogs and documents): a window-modal dialog in the theme of
// the view that presents it, holding one content view. It is as wide as the content's minimum width and as
// tall as the content needs there, or the content's own size when that is fixed. Escape cancels it; Return
// and Enter press its default button wherever the focus is in it, and Space the focused button; closing it
// any other way cancels it too. It deletes itself when it closes.

#include <QDialog>
#include <QPointer>

namespace tavrine {

// What a sheet holds: a view with a cancel action and a default action, which says when it is done.
class SheetContent : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Escape, or the sheet closed by other means.
    virtual void cancel() = 0;
    // Return or Enter: presses the default button when it is enabled.
    virtual void pressDefault() = 0;

signals:
    // The content has run one of its actions; the sheet closes.
    void done();
};

class Sheet : public QDialog {
public:
    // Shows the content in a sheet over `anchor`'s window, themed as `anchor` is.
    static Sheet* present(QWidget* anchor, SheetContent* content, const QString& objectName);

    SheetContent* content() const { return content_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    Sheet(QWidget* anchor, SheetContent* content);
    void fitHeight();

    SheetContent* content_;
    bool finished_ = false;
};

} // namespace tavrine
