#pragma once

// A captured output stream under its title: the text in a small monospaced face, selectable, on a
// rounded fill, as tall as the text; long lines scroll sideways inside the block.

#include <QWidget>

class QPlainTextEdit;

namespace tavrine {

class PluginOutputBlock : public QWidget {
    Q_OBJECT

public:
    PluginOutputBlock(const QString& title, const QString& text, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QPlainTextEdit* textView() const { return view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    QString title_;
    QPlainTextEdit* view_;
};

} // namespace tavrine
