#pragma once

// A titled single-line field of the creator: the title in the caption style over a plain text field
// 32 points tall on a rounded fill of the theme (its row fill under pixelArt, its control fill
// elsewhere). A focused field is ringed in the accent colour.

#include <QWidget>

class QLineEdit;

namespace tavrine {

class CreatorInputBox;
class TextLabel;

class CreatorField : public QWidget {
    Q_OBJECT

public:
    explicit CreatorField(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    QString text() const;
    // Shows the text unless the field already holds it, so the cursor stays where it is.
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return edit_; }

    static constexpr int fieldHeight = 32;

signals:
    // Every edit the user makes.
    void edited(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    TextLabel* title_;
    CreatorInputBox* box_;
    QLineEdit* edit_;
};

} // namespace tavrine
