#pragma once

// A titled block of the detail card: its title in the caption font, semibold and secondary, over
// its content, 6 points apart.

#include <QWidget>

namespace tavrine {

class ElidedText;

class DetailSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 6;

    // Takes `content` as its child.
    DetailSection(const QString& title, QWidget* content, QWidget* parent = nullptr);

    QString title() const;
    QWidget* content() const { return content_; }

private:
    ElidedText* title_;
    QWidget* content_;
};

// The caption style of section titles and the "Markdown Note" label.
ElidedText* detailCaption(const QString& text);

} // namespace tavrine
