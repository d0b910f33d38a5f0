#pragma once

// Small helpers for laying out gallery views: rows and columns of widgets with captions.

#include "core/appearance/PanelThemeColors.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedSearchRowBackground.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>

namespace tavrine::gallery {

inline QWidget* caption(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

inline QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12) {
    auto* container = new QWidget;
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch();
    return container;
}

inline QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 10) {
    auto* container = new QWidget;
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    layout->addStretch();
    return container;
}

// Widgets on a result row, where the app shows badges, pills and pickers (on a row, a card or a
// sheet's box, never on the bare panel background).
inline QWidget* onRow(QWidget* content) {
    auto* surface = new ThemedSearchRowBackground;
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(content);
    return surface;
}

// Text in one of the panel's per-theme colours, as the panel draws it on that surface.
class ThemedText : public QLabel {
public:
    using Pick = AppearanceColor (*)(const PanelThemeColors&);
    ThemedText(const QString& text, Pick pick)
        : QLabel(text)
        , pick_(pick) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ThemeContext theme = ThemeScope::context(this);
        painter.setPen(theme.color(pick_(panelThemeColors(theme.preset()))));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    Pick pick_;
};

inline QWidget* inputText(const QString& text) {
    return new ThemedText(text, [](const PanelThemeColors& colors) { return colors.searchInputText; });
}

// A strip filled with the theme's footer colour, holding widgets.
class FooterStrip : public QWidget {
public:
    explicit FooterStrip(std::initializer_list<QWidget*> widgets) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 6, 14, 6);
        layout->setSpacing(16);
        for (QWidget* widget : widgets)
            layout->addWidget(widget);
        layout->addStretch();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ThemeContext theme = ThemeScope::context(this);
        painter.fillRect(rect(), theme.color(theme.tokens.footerFill));
    }
};

// A widget of a fixed size.
inline QWidget* sized(QWidget* widget, int width, int height) {
    widget->setFixedSize(width, height);
    return widget;
}

} // namespace tavrine::gallery
