#pragma once

// The rules of the creator's form controls that do not depend on the theme: the script language
// buttons and the variant titles.

#include <QString>
#include <QStringList>

namespace tavrine::CreatorControls {

// The languages the script form offers as buttons.
const QStringList& scriptLanguages();
// A language button is lit when the selection, lower-cased, is its name exactly.
bool languageLit(const QString& selection, const QString& language);

// "Variant 1" for the variant at index 0.
QString variantTitle(qsizetype index);

} // namespace tavrine::CreatorControls
