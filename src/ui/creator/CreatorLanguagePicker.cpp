/*
 * Offers language names as a row of buttons and reports a click through chosen(). A click does not
 * light a button by itself: the owner takes the choice into its state and answers with
 * setSelection(), which relights the whole row. The names and buttons are parallel lists in the
 * same order.
 */
#include "ui/creator/CreatorLanguagePicker.h"

#include "model/creator/CreatorControls.h"
#include "ui/kit/Button.h"

#include <QHBoxLayout>

namespace tavrine {

CreatorLanguagePicker::CreatorLanguagePicker(const QStringList& languages, QWidget* parent)
    : QWidget(parent)
    , languages_(languages) {
    setObjectName(u"languagePicker"_qs);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const QString& language : languages) {
        auto* button = new Button(Button::Style::tinted, language);
        button->setObjectName(u"languageButton:"_qs + language);
        connect(button, &QAbstractButton::clicked, this, [this, language] { emit chosen(language); });
        layout->addWidget(button);
        buttons_.append(button);
    }
    layout->addStretch();
    // An empty first selection gives each button its tint and its "lit" property before the owner
    // has set anything.
    setSelection({});
}

void CreatorLanguagePicker::setSelection(const QString& selection) {
    selection_ = selection;
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        const bool lit = CreatorControls::languageLit(selection, languages_[i]);
        buttons_[i]->setTint(AppearanceColor::system(lit ? SystemColor::accent : SystemColor::secondary));
        buttons_[i]->setProperty("lit", lit);
    }
}

// Looks up the name exactly as listed; a name that is not in the list has no button and counts as
// unlit.
bool CreatorLanguagePicker::isLit(const QString& language) const {
    const qsizetype index = languages_.indexOf(language);
    return index >= 0 && buttons_[index]->property("lit").toBool();
}

} // namespace tavrine
