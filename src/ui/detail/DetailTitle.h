#pragma once

// The entry's name at the top of the detail card: wrapped onto at most two lines, the second cut
// with an ellipsis when the name needs more.

#include <QTextLayout>
#include <QWidget>

#include <memory>

namespace tavrine {

class DetailTitle : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumLines = 2;

    explicit DetailTitle(const QString& text, QWidget* parent = nullptr);
    ~DetailTitle() override;

    const QString& text() const { return text_; }
    // The lines as drawn at the current width, the last one ending in "…" when the name was cut.
    QStringList displayedLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Laid;
    const Laid& laidOut(int width) const;

    QString text_;
    mutable std::unique_ptr<Laid> laid_;
};

} // namespace tavrine
