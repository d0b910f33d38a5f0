#pragma once

// A titled block of the detail card: its title in the caption font, semibold and secondary, over
// its content, 6 points apart.

#include <QWidget>

namespace tavrine {

class TextLabel;

class DetailSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    // Takes `content` as its child.
    DetailSection(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QString title() const;
    QWidget* content() const { return content_; }

private:
    TextLabel* title_;
    QWidget* content_;
};

// The caption style of section titles and the "Markdown Note" label.
TextLabel* detailCaption(const QString& text);

} // namespace tavrine
