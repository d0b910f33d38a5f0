#pragma once

// The thin indeterminate bar along the search header's bottom edge while a search is pending or
// running: a segment of the theme's accent at 55% sweeping across the full width. It fades in and
// out, so a search that ends within a few milliseconds barely shows.

#include <QWidget>

class QVariantAnimation;

namespace tavrine {

class SearchProgressBar : public QWidget {
public:
    static constexpr int barHeight = 2;

    explicit SearchProgressBar(QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
    qreal opacity_ = 0;
    qreal phase_ = 0;
    QVariantAnimation* fade_;
    QVariantAnimation* sweep_;
};

} // namespace tavrine
