#include "GalleryRender.h"

#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedPanelBackground.h"

#include <QApplication>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace tavrine::gallery {
namespace {

// Where every widget of the window is now, the window first.
std::vector<std::pair<const QWidget*, QRect>> geometries(const QWidget* window) {
    std::vector<std::pair<const QWidget*, QRect>> result{{window, window->geometry()}};
    for (const QWidget* widget : window->findChildren<QWidget*>())
        result.emplace_back(widget, widget->geometry());
    return result;
}

} // namespace

void settleLayout(QWidget* window, int maxRounds) {
    QApplication::processEvents();
    // Then only what is posted, no timer: a view caught in a moment (the rows held over after a key)
    // stays in it while its layout settles.
    auto before = geometries(window);
    int stillRounds = 0;
    for (int round = 0; round < maxRounds && stillRounds < 2; ++round) {
        QCoreApplication::sendPostedEvents();
        auto after = geometries(window);
        stillRounds = after == before ? stillRounds + 1 : 0;
        before = std::move(after);
    }
}

std::unique_ptr<QWidget> frameView(const GalleryView& view, const GalleryContext& context) {
    auto frame = std::make_unique<QWidget>();
    frame->setAttribute(Qt::WA_DontShowOnScreen);
    ThemeScope* scope = ThemeScope::attach(frame.get());
    scope->setInheritedColorScheme(context.scheme);
    scope->setPreset(context.preset);
    frame->resize(view.size);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* host = frame.get();
    if (view.onPanelBackground) {
        auto* background = new ThemedPanelBackground(false, frame.get());
        layout->addWidget(background);
        host = background;
    }
    auto* hostLayout = host == frame.get() ? layout : new QVBoxLayout(host);
    if (view.onPanelBackground)
        hostLayout->setContentsMargins(16, 16, 16, 16);
    hostLayout->addWidget(view.build(context));
    frame->show();
    frame->resize(view.size);
    settleLayout(frame.get());
    return frame;
}

void paintFrame(QWidget& frame, QPainter& painter, ColorScheme scheme) {
    // A desktop behind the frame, so translucent themes show as they would over a wallpaper.
    const QSize size = frame.size();
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, scheme == ColorScheme::dark ? QColor(40, 46, 70) : QColor(170, 190, 220));
    wallpaper.setColorAt(1, scheme == ColorScheme::dark ? QColor(70, 40, 60) : QColor(220, 196, 210));
    painter.fillRect(QRect(QPoint(0, 0), size), wallpaper);
    frame.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

QImage renderView(const GalleryView& view, const GalleryContext& context) {
    const std::unique_ptr<QWidget> frame = frameView(view, context);
    QImage image(view.size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    paintFrame(*frame, painter, context.scheme);
    return image;
}

} // namespace tavrine::gallery
