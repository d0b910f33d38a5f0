#pragma once

// Pictures a widget tree as QWidget::render does, with its text kept apart: the picture is drawn
// without any glyphs, and each piece of text is recorded with the widget that drew it, its colour and
// font, the pixels its glyphs cover (all of them, and those the clip lets through) and the picture
// behind it as it stood when the text was drawn. From these the gallery's check tells text that is
// cut by its container, text that something was later drawn over, and text too faint for what is
// behind it, textures included.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace tavrine::gallery {

struct ProbedText {
    QPointer<QWidget> widget; // the widget whose paint event drew the text
    QString text;
    QColor color; // the pen's colour, the painter's opacity applied to its alpha
    QFont font;
    QRect area;    // in device pixels: the glyphs' bounds before clipping, inside the picture
    QImage ink;    // coverage over `area` (Format_Alpha8), clip ignored
    QImage shown;  // coverage over `area` inside the clip
    QImage behind; // the picture over `area` just before the text was drawn
    QImage after;  // the same once everything was drawn
};

struct ProbedPicture {
    QImage background; // the whole picture without text
    std::vector<ProbedText> texts;
};

// `paint` draws on the probe's painter at `size` (logical pixels) and `scale`; it may paint
// something first (a desktop) and then render widgets into the painter.
ProbedPicture probeText(QSize size, qreal scale, const std::function<void(QPainter&)>& paint);

} // namespace tavrine::gallery
