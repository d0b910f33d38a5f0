#include "ui/detail/DetailSection.h"

#include "ui/kit/ElidedText.h"
#include "ui/kit/Fonts.h"

#include <QVBoxLayout>

namespace tavrine {

ElidedText* detailCaption(const QString& text) {
    auto* caption = new ElidedText(text);
    caption->setFont(Fonts::caption(FontWeight::semibold));
    caption->setColor(AppearanceColor::system(SystemColor::secondary));
    return caption;
}

DetailSection::DetailSection(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , title_(detailCaption(title))
    , content_(content) {
    setObjectName(u"detailSection:"_qs + title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(title_);
    layout->addWidget(content_);
}

QString DetailSection::title() const {
    return title_->text();
}

} // namespace tavrine
