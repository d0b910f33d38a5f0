#pragma once

// Hands the active theme down the widget tree. A scope is attached to a root widget (the search
// panel, the settings window, a gallery frame); every themed widget below it reads the tokens and
// the colour environment of the nearest scope above it when it paints. A widget with no scope above
// it draws with the nativeGlass tokens in the desktop's colour scheme.

#include "core/appearance/ThemeTokens.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tavrine {

// The surfaces text sits on; their colours at their faintest, per theme, are in Legibility.h.
enum class Backing {
    panel,  // the bare panel background: the search header, the empty panel's lines
    footer, // the panel's footer: its fill over the panel
    row,    // a selected row over the panel, shaded as a row's foot and a card's boxes: what text in
            // rows, cards and their boxes sits on at its faintest
    sheet,  // a sheet's or dialog's panel background, shaded as its boxes
};

// What a themed view paints with: the tokens and the colours they resolve to where it is drawn.
struct ThemeContext {
    ThemeTokens tokens = defaultThemeTokens();
    ColorEnvironment environment;
    // What text below the scope sits on.
    Backing backing = Backing::row;

    QColor color(const AppearanceColor& color) const;
    QColor system(SystemColor color, double alpha = 1) const;
    AppThemePreset preset() const { return tokens.preset; }
    bool dark() const { return environment.scheme == ColorScheme::dark; }

    friend bool operator==(const ThemeContext&, const ThemeContext&) = default;
};

class ThemeScope : public QObject {
    Q_OBJECT

public:
    // The scope of `root`, created on first use and owned by it.
    static ThemeScope* attach(QWidget* root);
    ~ThemeScope() override;
    // The nearest scope at or above `widget`; none when no ancestor has one.
    static ThemeScope* find(const QWidget* widget);
    // What `widget` paints with: its nearest scope's context, else the nativeGlass tokens in the
    // desktop's colour environment.
    static ThemeContext context(const QWidget* widget);

    QWidget* root() const { return root_; }
    const ThemeContext& context() const { return context_; }
    const ThemeTokens& tokens() const { return context_.tokens; }

    // Resolves the preset's tokens, switches the subtree to the theme's readable colour scheme and
    // repaints it.
    void setPreset(AppThemePreset preset);
    // The same with tokens given whole, for previews.
    void setTokens(const ThemeTokens& tokens);
    // The scheme around the scope; the desktop's unless set (the gallery draws both).
    void setInheritedColorScheme(ColorScheme scheme);
    // Makes the theme's accent token the accent of everything below (the settings window's tint),
    // in place of the desktop's.
    void setAccentFromTheme(bool fromTheme);
    // What text below the scope sits on: rows and cards unless set (a sheet lies on the panel's
    // background).
    void setBacking(Backing backing);
    // What text in `subtree` sits on, where that differs from its scope's (a window's header on the
    // bare background while its cards hold the rest); kept while `subtree` lives.
    static void setBacking(QWidget* subtree, Backing backing);

signals:
    void themeChanged();

private:
    explicit ThemeScope(QWidget* root);
    void apply();

    QPointer<QWidget> root_;
    const QWidget* rootKey_; // the root's address, still known while the root is being destroyed
    ThemeContext context_;
    std::optional<ColorScheme> inherited_;
    bool accentFromTheme_ = false;
};

} // namespace tavrine
