#pragma once

// The General page's library button: a folder symbol in a tinted circle, the library's name over its
// path (cut in the middle), and "Choose…" or "Change…" with a chevron, on a faint rounded card. The
// whole card is the button.

#include <QAbstractButton>

#include <optional>

namespace tavrine {

class LibraryButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit LibraryButton(QWidget* parent = nullptr);

    // The library folder's path; none while no library is chosen.
    void setLibrary(const std::optional<QString>& path);

    QString symbol() const;
    QString titleText() const;
    QString detailText() const;
    QString actionText() const;
    // The detail as drawn at the current width.
    QString displayedDetail() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF textArea() const;

    std::optional<QString> path_;
    bool hovered_ = false;
};

} // namespace tavrine
