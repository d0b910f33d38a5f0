#include "ui/detail/DetailMetadataLine.h"

#include "model/detail/DetailContent.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace tavrine {

namespace {

double naturalWidth(const QWidget* widget) {
    return widget ? widget->sizeHint().width() : 0.0;
}

} // namespace

DetailMetadataLine::DetailMetadataLine(QWidget* topics, QWidget* tags, QWidget* path, int spacing,
                                       QWidget* parent)
    : QWidget(parent)
    , topics_(topics)
    , tags_(tags)
    , path_(path)
    , spacing_(spacing) {
    for (QWidget* part : {topics_, tags_, path_}) {
        if (part)
            part->setParent(this);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DetailMetadataLine::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QWidget* part : {topics_, tags_, path_}) {
        if (!part)
            continue;
        width += part->sizeHint().width() + (part == path_ ? 0 : spacing_);
        height = std::max(height, part->sizeHint().height());
    }
    return QSize(width, height);
}

QSize DetailMetadataLine::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void DetailMetadataLine::layOut() {
    const MetadataWidths widths =
        metadataWidths(width(), spacing_, {naturalWidth(topics_), naturalWidth(tags_), naturalWidth(path_)});
    int x = 0;
    auto place = [&](QWidget* part, double partWidth) {
        if (!part)
            return;
        const int w = int(std::floor(partWidth));
        const int h = part->sizeHint().height();
        part->setGeometry(x, (height() - h) / 2, w, h);
        x += w + spacing_;
    };
    place(topics_, widths.topics);
    place(tags_, widths.tags);
    place(path_, widths.path);
}

bool DetailMetadataLine::event(QEvent* event) {
    // A part's text or font changed its width.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layOut();
    }
    return QWidget::event(event);
}

void DetailMetadataLine::resizeEvent(QResizeEvent* event) {
    layOut();
    QWidget::resizeEvent(event);
}

} // namespace tavrine
