#pragma once

// A number with its symbol and unit on a faint capsule, in the caption font: "12 items", "1 item". Drawn in
// its colour (the secondary style, or orange where the page calls for attention).

#include "core/appearance/AppearanceColor.h"

#include <QWidget>

#include <cstdint>

namespace tavrine {

class MetricPill : public QWidget {
    Q_OBJECT

public:
    MetricPill(const QString& icon, const QString& value, const QString& label, QWidget* parent = nullptr);

    void setValue(const QString& value);
    // A count with its noun, singular for exactly one.
    void setCount(std::int64_t count, const QString& singular, const QString& plural);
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

    QString icon_;
    QString value_;
    QString label_;
    AppearanceColor color_ = AppearanceColor::system(SystemColor::secondary);
};

} // namespace tavrine
