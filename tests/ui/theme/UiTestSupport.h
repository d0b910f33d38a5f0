#pragma once

// Helpers of the widget tests: a copy of the resources to delete files from, rendering a widget or
// a paint function into an image, and reading pixels.

#include "core/appearance/ThemeTokens.h"
#include "ui/theme/ResourceLocator.h"
#include "ui/theme/ThemeScope.h"

#include "QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>

namespace tavrine::testing {

// A full copy of the resources in a temporary folder, made the resource folder while it lives.
class TemporaryResources {
public:
    TemporaryResources() {
        const QString source = ResourceLocator::root();
        QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString target = folder_.path() + file.mid(source.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
        }
        ResourceLocator::setRoot(folder_.path());
    }
    ~TemporaryResources() { ResourceLocator::setRoot({}); }

    QString path(const QString& relative) const { return folder_.path() + u'/' + relative; }
    bool remove(const QString& relative) const { return QFile::remove(path(relative)); }

private:
    QTemporaryDir folder_;
};

// An image of `size` (device pixel ratio 1) that a paint function drew into, over transparency.
inline QImage paintImage(QSize size, const std::function<void(QPainter&)>& paint) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return image;
}

// A widget inside a frame with a theme scope, laid out at its size hint (or `size`), rendered.
struct ScopedFrame {
    QWidget frame;
    ThemeScope* scope;

    explicit ScopedFrame(AppThemePreset preset, ColorScheme scheme = ColorScheme::light) {
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        scope = ThemeScope::attach(&frame);
        scope->setInheritedColorScheme(scheme);
        scope->setPreset(preset);
    }
    QImage render(QWidget* widget, QSize size = {}) {
        widget->setParent(&frame);
        widget->resize(size.isValid() ? size : widget->sizeHint());
        frame.resize(widget->size());
        frame.show();
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

// How much of an area is covered (alpha above a threshold), from 0 to 1.
inline double coverage(const QImage& image, const QRect& area, int alphaAbove = 8) {
    int covered = 0, total = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++total)
            covered += qAlpha(image.pixel(x, y)) > alphaAbove ? 1 : 0;
    return total ? double(covered) / total : 0;
}

} // namespace tavrine::testing
