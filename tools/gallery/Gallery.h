#pragma once

// The gallery's registry of views. Each view is one function that builds its widget for a theme;
// the gallery puts it on the theme's panel background, in a frame with the theme's scope, and
// renders it for every theme in light and dark. Register a view with
//
//     GALLERY_VIEW(name, width, height) { return new MyView(...); }
//
// (or GALLERY_VIEW_BARE for a view that draws its own background, such as a whole panel)
// in any .cpp file of tools/gallery; `gallery` (a GalleryContext) is in scope inside the body.

#include "core/appearance/AppearanceColor.h"
#include "core/appearance/AppearancePresets.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

namespace tavrine::gallery {

struct GalleryContext {
    AppThemePreset preset;
    ColorScheme scheme;
    QString scratchFolder; // a temporary folder the view may write files into
};

struct GalleryView {
    QString name;
    QSize size;
    std::function<QWidget*(const GalleryContext&)> build;
    bool onPanelBackground = true;
};

std::vector<GalleryView>& registry();

struct Registration {
    Registration(QString name, QSize size, std::function<QWidget*(const GalleryContext&)> build,
                 bool onPanelBackground = true) {
        registry().push_back({std::move(name), size, std::move(build), onPanelBackground});
    }
};

} // namespace tavrine::gallery

#define GALLERY_CONCAT_(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_(a, b)
#define GALLERY_VIEW_ON(name, width, height, onPanelBackground)                                              \
    static QWidget* GALLERY_CONCAT(galleryBuild_, name)(const ::tavrine::gallery::GalleryContext& gallery);  \
    static const ::tavrine::gallery::Registration GALLERY_CONCAT(galleryRegistration_, name)(                \
        QStringLiteral(#name), QSize(width, height), GALLERY_CONCAT(galleryBuild_, name),                    \
        onPanelBackground);                                                                                  \
    static QWidget* GALLERY_CONCAT(galleryBuild_,                                                            \
                                   name)([[maybe_unused]] const ::tavrine::gallery::GalleryContext& gallery)
// A view drawn on the theme's panel background.
#define GALLERY_VIEW(name, width, height) GALLERY_VIEW_ON(name, width, height, true)
// A view that fills the frame itself (a whole panel), over the desktop.
#define GALLERY_VIEW_BARE(name, width, height) GALLERY_VIEW_ON(name, width, height, false)
