#pragma once

#include <QStringList>
#include <QStringView>

namespace tavrine::SymbolNames {

// Every symbol name the interface draws or offers, in code-point order. The drawing layer ships an
// image for each; an icon string naming one is drawn as that symbol, any other as lettering.
const QStringList& all();

bool contains(QStringView name);

} // namespace tavrine::SymbolNames
