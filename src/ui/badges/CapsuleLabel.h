#pragma once

// A one-line label, optionally with a symbol before its text, on a capsule: the shape the bug-ID
// badge, the script-language pill, the inline badge and the status pill share.

#include "core/appearance/AppearanceColor.h"
#include "ui/theme/ThemeScope.h"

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
    // The text as drawn at the current width: whole, or cut with an ellipsis when the label may be
    // narrower than its text.
    QString shownText() const;
    // The colour the text is drawn in, on the capsule as it comes out over the theme's surface.
    QColor shownForeground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void setContent(const QString& icon, const QString& text, const CapsuleLabelStyle& style);
    // What the capsule lies on at its faintest: a row, a card or a box in one.
    virtual QColor backing(const ThemeContext& theme) const;
    // Lets the label be narrower than its text, which is then cut at its end with an ellipsis. By
    // default it is never narrower than its text.
    void setCutsText(bool cuts);
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF contentSize() const;

    QString icon_;
    QString text_;
    CapsuleLabelStyle style_;
    bool cutsText_ = false;
    mutable std::optional<QSizeF> content_;
};

} // namespace tavrine
