/*
 * Keeps one theme context per root widget in a static hash and finds it for a descendant by
 * walking up the parent chain. The setters of a scope change one input each and call apply(),
 * which rebuilds the colour environment from the desktop's, gives the root a matching palette and
 * emits themeChanged. Painters call context(), which copies the scope's context and lets a backing
 * registered nearer to the widget replace the scope's own.
 */
#include "ui/theme/ThemeScope.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/ReadableColorScheme.h"

#include <QHash>
#include <QWidget>

namespace tavrine {
namespace {

// Scopes by their root. Every themed widget looks its scope up on each paint, so this is a hash
// lookup per ancestor rather than a property lookup by name. Widgets live on the main thread only.
QHash<const QWidget*, ThemeScope*>& scopesByRoot() {
    static QHash<const QWidget*, ThemeScope*> scopes;
    return scopes;
}

// Subtrees whose text sits on another surface than their scope's.
QHash<const QWidget*, Backing>& backingsByRoot() {
    static QHash<const QWidget*, Backing> backings;
    return backings;
}

} // namespace

QColor ThemeContext::color(const AppearanceColor& value) const {
    return toQColor(value, environment);
}

QColor ThemeContext::system(SystemColor value, double alpha) const {
    return toQColor(AppearanceColor::system(value, alpha), environment);
}

ThemeScope::ThemeScope(QWidget* root)
    : QObject(root)
    , root_(root)
    , rootKey_(root) {
    context_.environment = systemColorEnvironment();
}

// Runs while the root is destroying its children, when root_ may already be null, so the entry is
// removed by the stored address, which serves only as a key.
ThemeScope::~ThemeScope() {
    scopesByRoot().remove(rootKey_);
}

ThemeScope* ThemeScope::attach(QWidget* root) {
    if (ThemeScope* existing = scopesByRoot().value(root))
        return existing;
    auto* scope = new ThemeScope(root);
    // Registered before apply(), since setPalette sends change events at once and a widget
    // handling one looks its scope up here.
    scopesByRoot().insert(root, scope);
    scope->apply();
    return scope;
}

ThemeScope* ThemeScope::find(const QWidget* widget) {
    const QHash<const QWidget*, ThemeScope*>& scopes = scopesByRoot();
    for (const QWidget* current = widget; current; current = current->parentWidget())
        if (ThemeScope* scope = scopes.value(current))
            return scope;
    return nullptr;
}

ThemeContext ThemeScope::context(const QWidget* widget) {
    if (const ThemeScope* scope = find(widget)) {
        ThemeContext context = scope->context_;
        const QHash<const QWidget*, Backing>& backings = backingsByRoot();
        if (!backings.isEmpty()) {
            // The nearest backing wins. The walk ends below the scope's root, so a backing
            // registered above a nested scope does not reach into it.
            for (const QWidget* current = widget; current && current != scope->root_;
                 current = current->parentWidget()) {
                if (const auto found = backings.constFind(current); found != backings.cend()) {
                    context.backing = *found;
                    break;
                }
            }
        }
        return context;
    }
    // Built once per call from the desktop's colours; cheap, and it follows a palette change.
    ThemeContext fallback;
    fallback.environment = systemColorEnvironment();
    return fallback;
}

void ThemeScope::setPreset(AppThemePreset preset) {
    setTokens(AppThemeResolver::tokens(preset));
}

void ThemeScope::setTokens(const ThemeTokens& tokens) {
    context_.tokens = tokens;
    apply();
}

void ThemeScope::setAccentFromTheme(bool fromTheme) {
    accentFromTheme_ = fromTheme;
    apply();
}

void ThemeScope::setBacking(QWidget* subtree, Backing backing) {
    backingsByRoot().insert(subtree, backing);
    // Removing the entry with the widget keeps a later widget at the same address from inheriting
    // its backing.
    QObject::connect(subtree, &QObject::destroyed, [subtree] { backingsByRoot().remove(subtree); });
    subtree->update();
}

void ThemeScope::setBacking(Backing backing) {
    context_.backing = backing;
    apply();
}

void ThemeScope::setInheritedColorScheme(ColorScheme scheme) {
    inherited_ = scheme;
    apply();
}

// Starts from the desktop's environment each time, so switching the theme's accent off brings the
// desktop's accent back.
void ThemeScope::apply() {
    ColorEnvironment environment = systemColorEnvironment();
    if (inherited_)
        environment.scheme = *inherited_;
    environment.scheme = readableColorScheme(context_.tokens.preset, environment.scheme);
    // The accent token is resolved only after the scheme is final, as its colour may depend on it.
    if (accentFromTheme_) {
        SrgbColor accent = context_.tokens.accent.resolved(environment);
        accent.alpha = 1;
        environment.accent = accent;
    }
    // Stored before the palette is set, so that handlers of the palette change already read the
    // new theme.
    context_.environment = environment;
    if (root_) {
        root_->setPalette(readablePalette(environment));
        root_->update();
    }
    emit themeChanged();
}

} // namespace tavrine
