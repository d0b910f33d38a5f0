/*
 * Sets up to three labels side by side: topics, tags and path, any of which may be null. One
 * calculation, place, shares out the width and measures each label at its share; heightForWidth
 * and layOut both use it, so the height reported to the parent layout matches what is then laid
 * out.
 */
#include "ui/detail/DetailMetadataLine.h"

#include "model/detail/DetailContent.h"
#include "ui/kit/TextLabel.h"

#include <QEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace tavrine {

namespace {

double naturalWidth(const TextLabel* part) {
    return part ? part->naturalWidth() : 0.0;
}

// A part's height at a width: a wrapped part takes the lines it needs there.
int heightAt(const TextLabel* part, int width) {
    return part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
}

} // namespace

// Where each part goes at a width of the line, and how tall the line is there.
struct DetailMetadataLine::Placed {
    std::array<QSize, 3> sizes; // topics, tags, path; an absent part is empty
    int height = 0;
};

DetailMetadataLine::DetailMetadataLine(TextLabel* topics, TextLabel* tags, TextLabel* path, int spacing,
                                       QWidget* parent)
    : QWidget(parent)
    , topics_(topics)
    , tags_(tags)
    , path_(path)
    , spacing_(spacing) {
    // The line becomes the parent of the labels, and so their owner: they are deleted with it.
    for (TextLabel* part : {topics_, tags_, path_}) {
        if (part)
            part->setParent(this);
    }
    for (TextLabel* part : {topics_, tags_}) {
        if (part)
            part->setWrapping(true);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

DetailMetadataLine::Placed DetailMetadataLine::place(int width) const {
    const MetadataWidths widths =
        metadataWidths(width, spacing_, {naturalWidth(topics_), naturalWidth(tags_), naturalWidth(path_)});
    Placed placed;
    const std::array<std::pair<const TextLabel*, double>, 3> parts{
        {{topics_, widths.topics}, {tags_, widths.tags}, {path_, widths.path}}};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const auto& [part, partWidth] = parts[index];
        if (!part)
            continue;
        // Rounded down so that the labels cannot outgrow their shares: 120.5 and 79.5 become 120
        // and 79, where rounding to nearest would give 121 and 80, one more than the 200
        // available.
        const int w = int(std::floor(partWidth));
        placed.sizes[index] = QSize(w, heightAt(part, w));
        placed.height = std::max(placed.height, placed.sizes[index].height());
    }
    return placed;
}

int DetailMetadataLine::heightForWidth(int width) const {
    return place(width).height;
}

QSize DetailMetadataLine::sizeHint() const {
    int width = 0;
    for (const TextLabel* part : {topics_, tags_, path_}) {
        // Natural widths plus the gaps after topics and tags: 80, 60 and 100 with a spacing of 10
        // give 90 + 70 + 100 = 260.
        if (part)
            width += part->naturalWidth() + (part == path_ ? 0 : spacing_);
    }
    return QSize(width, heightForWidth(width));
}

QSize DetailMetadataLine::minimumSizeHint() const {
    // A minimum width of 0 lets the parent squeeze the line; the labels then share what is left.
    return QSize(0, sizeHint().height());
}

void DetailMetadataLine::layOut() {
    const Placed placed = place(width());
    int x = 0;
    const std::array<TextLabel*, 3> parts{topics_, tags_, path_};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (!parts[index])
            continue;
        const QSize size = placed.sizes[index];
        // Centres each label in the line's height: 16 in 40 starts at 12. A label taller than the
        // line starts at the top instead of above it.
        parts[index]->setGeometry(x, std::max(0, (height() - size.height()) / 2), size.width(),
                                  size.height());
        // Reached only for a label that exists, so an absent one leaves no gap.
        x += size.width() + spacing_;
    }
}

bool DetailMetadataLine::event(QEvent* event) {
    // A part's text or font changed its width.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent is asked to measure the line again, and the labels are placed at once as
        // well, because no resize event follows if the line keeps its size.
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
