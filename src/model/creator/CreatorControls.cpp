/*
 * Supplies the script form's fixed language names, the test for the lit button, and variant titles
 * that count from one.
 */
#include "model/creator/CreatorControls.h"

namespace tavrine::CreatorControls {

const QStringList& scriptLanguages() {
    static const QStringList languages{u"bash"_qs, u"python"_qs, u"javascript"_qs, u"swift"_qs};
    return languages;
}

bool languageLit(const QString& selection, const QString& language) {
    // Only the selection is lowered, so "Python" lights "python".
    return selection.toLower() == language;
}

QString variantTitle(qsizetype index) {
    return u"Variant "_qs + QString::number(index + 1);
}

} // namespace tavrine::CreatorControls
