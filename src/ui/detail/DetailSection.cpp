/*
 * Puts a caption over a given content widget in a column without margins. The caption comes from a
 * function of its own, so labels outside a section can share its style.
 */
#include "ui/detail/DetailSection.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"

#include <QVBoxLayout>

namespace tavrine {

TextLabel* detailCaption(const QString& text) {
    return new TextLabel({}, text, Fonts::caption(FontWeight::semibold),
                         AppearanceColor::system(SystemColor::secondary));
}

DetailSection::DetailSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , title_(detailCaption(title))
    , content_(content) {
    setObjectName(u"detailSection:"_qs + title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Added first, which also makes it the section's first child.
    layout->addWidget(title_);
    layout->addWidget(content_);
}

QString DetailSection::title() const {
    return title_->text();
}

} // namespace tavrine
