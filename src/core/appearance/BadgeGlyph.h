#pragma once

#include <QString>

namespace tavrine::BadgeGlyph {

// What a badge's icon string is drawn as: lettering, or the symbol of that name. Lettering is
// drawn verbatim in the rounded face at black weight, a symbol at bold weight.
struct Kind {
    enum class Case { text, symbol };

    Case which = Case::text;
    QString value; // the lettering, or the symbol's name

    static Kind text(QString lettering) { return Kind{Case::text, std::move(lettering)}; }
    static Kind symbol(QString name) { return Kind{Case::symbol, std::move(name)}; }
    bool isSymbol() const { return which == Case::symbol; }

    friend bool operator==(const Kind&, const Kind&) = default;
};

// Blank: "?". "text:" forces the rest as lettering ("?" when nothing follows). Up to two characters
// without a ".": lettering. Otherwise the trimmed string is a symbol when SymbolNames knows it, and
// its own letters when not.
Kind kind(const QString& icon);

} // namespace tavrine::BadgeGlyph
