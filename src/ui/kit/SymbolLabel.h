#pragma once

// A symbol followed by one line of text in one colour, cut with an ellipsis when it does not fit:
// a row's folder or path, the footer's status.

#include "core/appearance/AppearanceColor.h"

#include <QFont>
#include <QWidget>

#include <optional>

namespace tavrine {

class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    explicit SymbolLabel(QWidget* parent = nullptr);

    void setContent(const QString& symbol, const QString& text);
    void setColor(const AppearanceColor& color);

    const QString& symbol() const { return symbol_; }
    const QString& text() const { return text_; }
    AppearanceColor color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal symbolSide() const;

    struct Elided {
        qreal room = 0;
        QFont font;
        QString text;
    };

    QString symbol_;
    QString text_;
    AppearanceColor color_ = AppearanceColor::system(SystemColor::secondary);
    mutable std::optional<Elided> elided_;
};

} // namespace tavrine
