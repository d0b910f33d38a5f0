#include "ui/settings/LabeledField.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"

#include <QVBoxLayout>

namespace tavrine {

LabeledField::LabeledField(const QString& title, QWidget* field, QWidget* parent)
    : QWidget(parent)
    , field_(field) {
    setObjectName(u"labeledField:"_qs + title);
    auto* caption = new TextLabel({}, title, Fonts::caption(FontWeight::semibold),
                                  AppearanceColor::system(SystemColor::secondary));
    caption->setWrapping(true, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(caption);
    layout->addWidget(field_);
}

void LabeledField::replaceField(QWidget* field) {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The layout hands back the item that held the old field; it is ours to delete.
    delete layout->replaceWidget(field_, field);
    delete field_;
    field_ = field;
}

} // namespace tavrine
