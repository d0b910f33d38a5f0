#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace tavrine {

// A parsed query made ready for matching: its text, tokens with variants, filters and bug-ID keys.
struct SearchQueryPlan {
    struct Token {
        QString text;         // lower-cased
        QStringList variants; // the token itself first

        friend bool operator==(const Token&, const Token&) = default;
    };

    QString rawText;   // the parsed text, trimmed
    QString lowerText; // rawText lower-cased
    QStringList filters;
    std::vector<Token> tokens;
    QStringList bugIDVariants; // compact bug-ID keys, code-point order, no duplicates

    friend bool operator==(const SearchQueryPlan&, const SearchQueryPlan&) = default;
};

} // namespace tavrine
