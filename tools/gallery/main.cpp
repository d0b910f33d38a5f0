// tavrine-gallery <folder> [view name...]: renders each registered view for every theme in light and
// dark, into <folder>/<view>/<theme>-<scheme>.png, plus one contact sheet per view,
// <folder>/<view>.png, with all twelve side by side.
// tavrine-gallery --check [view name...]: lists what the gallery's check finds in the views (see
// GalleryCheck.h), one line each, and ends with status 1 when it finds anything.
// tavrine-gallery --allowances [view name...]: the contrast findings as lines of
// tests/gallery/contrast-allowances.tsv.
// tavrine-gallery --list: the names of the views.

#include "Gallery.h"
#include "GalleryCheck.h"
#include "GalleryRender.h"

#include "ui/theme/MotionSettings.h"
#include "ui/theme/QtAppearance.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace tavrine::gallery {
namespace {

QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? u"dark"_qs : u"light"_qs;
}

// Every finding, or (`allowances`) the allowance lines of the contrast findings.
int check(const QStringList& only, const QString& scratch, bool allowances) {
    int found = 0;
    for (const GalleryView& view : registry()) {
        if (!only.isEmpty() && !only.contains(view.name))
            continue;
        for (const GalleryLook& look : galleryLooks()) {
            for (const GalleryFinding& finding :
                 checkView(view, {look.preset, look.scheme, scratch}, look.name)) {
                if (allowances && finding.kind != u"contrast"_qs)
                    continue;
                std::printf("%s\n", qPrintable(allowances ? allowanceLine(finding) : describe(finding)));
                ++found;
            }
        }
        std::fflush(stdout);
    }
    return found > 0 && !allowances ? 1 : 0;
}

} // namespace

} // namespace tavrine::gallery

int main(int argc, char** argv) {
    using namespace tavrine;
    using namespace tavrine::gallery;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(u"tavrine"_qs);
    QCoreApplication::setApplicationName(u"tavrine-gallery"_qs);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: tavrine-gallery <folder> [view name...]\n"
                             "       tavrine-gallery --check [view name...]\n"
                             "       tavrine-gallery --allowances [view name...]\n"
                             "       tavrine-gallery --list\n");
        return 2;
    }
    // Still pictures: the ambient overlays stand at their resting positions.
    MotionSettings::setReduceMotion(true);
    const QString output = arguments[1];
    const QStringList only = arguments.mid(2);
    QTemporaryDir scratch;
    if (output == u"--check"_qs || output == u"--allowances"_qs)
        return check(only, scratch.path(), output == u"--allowances"_qs);
    if (output == u"--list"_qs) {
        for (const GalleryView& view : registry())
            std::printf("%s\n", qPrintable(view.name));
        return 0;
    }
    QDir().mkpath(output);
    for (const GalleryView& view : registry()) {
        if (!only.isEmpty() && !only.contains(view.name))
            continue;
        QDir().mkpath(output + u'/' + view.name);
        const QSize cell = view.size;
        QImage sheet(QSize(cell.width() * 2, cell.height() * 6) * 2, QImage::Format_ARGB32_Premultiplied);
        sheet.setDevicePixelRatio(2);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        int row = 0;
        for (AppThemePreset preset : allAppThemePresets) {
            int column = 0;
            for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
                const GalleryContext context{preset, scheme, scratch.path()};
                const QImage image = renderView(view, context);
                const QString file = output + u'/' + view.name + u'/' + rawValue(preset) + u'-' +
                                     schemeName(scheme) + u".png"_qs;
                image.save(file);
                painter.drawImage(QPoint(column * cell.width(), row * cell.height()), image);
                ++column;
            }
            ++row;
        }
        painter.end();
        sheet.save(output + u'/' + view.name + u".png"_qs);
        std::printf("%s\n", qPrintable(view.name));
    }
    return 0;
}
