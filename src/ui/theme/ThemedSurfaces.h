#pragma once

// The small themed backgrounds of the search panel: a result row, the search field, a command
// capsule, an overlay card and a control button. Each is a paint function over the rectangle it is
// given (views call it first in their own paintEvent, then draw their content over it) and a widget
// of the same name that paints it behind its children.

#include "ui/theme/ThemeScope.h"

#include <QWidget>

class QPainter;

namespace tavrine {

void paintSearchRowBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme);
void paintSearchInputBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme);
void paintCommandCapsule(QPainter& painter, const QRectF& rect, const ThemeContext& theme, bool compact);
void paintOverlayChrome(QPainter& painter, const QRectF& rect, const ThemeContext& theme);
void paintControlButtonBackground(QPainter& painter, const QRectF& rect, const ThemeContext& theme);

// A widget that paints a themed background behind its children.
class ThemedSurfaceWidget : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) = 0;
};

class ThemedSearchRowBackground : public ThemedSurfaceWidget {
    Q_OBJECT
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

class ThemedSearchInputBackground : public ThemedSurfaceWidget {
    Q_OBJECT
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

class ThemedCommandCapsule : public ThemedSurfaceWidget {
    Q_OBJECT
public:
    explicit ThemedCommandCapsule(bool compact = false, QWidget* parent = nullptr);
    bool compact() const { return compact_; }
    void setCompact(bool compact);

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;

private:
    bool compact_;
};

class ThemedOverlayChrome : public ThemedSurfaceWidget {
    Q_OBJECT
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

class ThemedControlButtonBackground : public ThemedSurfaceWidget {
    Q_OBJECT
public:
    using ThemedSurfaceWidget::ThemedSurfaceWidget;

protected:
    void paintSurface(QPainter& painter, const QRectF& rect, const ThemeContext& theme) override;
};

} // namespace tavrine
