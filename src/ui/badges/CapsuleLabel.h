#pragma once

// A one-line label, optionally with a symbol before its text, on a capsule: the shape the bug-ID
// badge, the script-language pill, the inline badge and the status pill share.

#include "core/appearance/AppearanceColor.h"

#include <QFont>
#include <QMarginsF>
#include <QWidget>

#include <optional>

namespace tavrine {

struct CapsuleLabelStyle {
    QFont font;
    QMarginsF padding;                     // around the label, inside the capsule
    AppearanceColor foreground;            // text and symbol
    AppearanceColor fill;                  // the capsule
    std::optional<AppearanceColor> border; // an inner border, when set
    qreal borderWidth = 1;

    friend bool operator==(const CapsuleLabelStyle&, const CapsuleLabelStyle&) = default;
};

class CapsuleLabel : public QWidget {
    Q_OBJECT

public:
    explicit CapsuleLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    QString icon() const { return icon_; }
    const CapsuleLabelStyle& style() const { return style_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void setContent(const QString& icon, const QString& text, const CapsuleLabelStyle& style);
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF contentSize() const;

    QString icon_;
    QString text_;
    CapsuleLabelStyle style_;
    mutable std::optional<QSizeF> content_;
};

} // namespace tavrine
