#pragma once

// A number with its symbol and noun on a faint capsule, in the caption font: "12 items", "1 automation".
// Drawn in its colour (the secondary style, or orange where the page calls for attention), kept readable
// on the theme's surface.

#include "core/appearance/AppearanceColor.h"

#include <QWidget>

#include <cstdint>

namespace tavrine {

class MetricPill : public QWidget {
    Q_OBJECT

public:
    // The General page's pill is roomier, its number in semibold; the plugin overview's chip is a little
    // smaller and fainter, its number and noun one plain text.
    enum class Look { pill, chip };

    MetricPill(const QString& icon, const QString& label, Look look = Look::pill, QWidget* parent = nullptr);

    void setValue(const QString& value);
    // The count in decimal before its noun, which the caller picks for the count.
    void setCount(std::int64_t count, const QString& noun);
    void setColor(const AppearanceColor& color);
    const QString& value() const { return value_; }
    const QString& label() const { return label_; }
    const AppearanceColor& color() const { return color_; }
    // What it reads: value and label.
    QString text() const { return value_ + u' ' + label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setContent(const QString& value, const QString& label);
    QFont valueFont() const;
    // Between the number and its noun.
    qreal valueSpacing() const;

    QString icon_;
    QString value_;
    QString label_;
    Look look_;
    AppearanceColor color_ = AppearanceColor::system(SystemColor::secondary);
};

} // namespace tavrine
