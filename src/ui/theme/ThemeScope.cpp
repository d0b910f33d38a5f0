#include "ui/theme/ThemeScope.h"

#include "ui/theme/QtAppearance.h"
#include "ui/theme/ReadableColorScheme.h"

#include <QVariant>
#include <QWidget>

namespace tavrine {
namespace {

constexpr const char* scopeProperty = "tavrineThemeScope";

} // namespace

QColor ThemeContext::color(const AppearanceColor& value) const {
    return toQColor(value, environment);
}

QColor ThemeContext::system(SystemColor value, double alpha) const {
    return toQColor(AppearanceColor::system(value, alpha), environment);
}

ThemeScope::ThemeScope(QWidget* root)
    : QObject(root)
    , root_(root) {
    context_.environment = systemColorEnvironment();
}

ThemeScope* ThemeScope::attach(QWidget* root) {
    if (auto* existing = qobject_cast<ThemeScope*>(root->property(scopeProperty).value<QObject*>()))
        return existing;
    auto* scope = new ThemeScope(root);
    root->setProperty(scopeProperty, QVariant::fromValue<QObject*>(scope));
    scope->apply();
    return scope;
}

ThemeScope* ThemeScope::find(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        const QVariant value = current->property(scopeProperty);
        if (value.isValid())
            return qobject_cast<ThemeScope*>(value.value<QObject*>());
    }
    return nullptr;
}

ThemeContext ThemeScope::context(const QWidget* widget) {
    if (const ThemeScope* scope = find(widget))
        return scope->context_;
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

void ThemeScope::setInheritedColorScheme(ColorScheme scheme) {
    inherited_ = scheme;
    apply();
}

void ThemeScope::apply() {
    ColorEnvironment environment = systemColorEnvironment();
    if (inherited_)
        environment.scheme = *inherited_;
    environment.scheme = readableColorScheme(context_.tokens.preset, environment.scheme);
    if (accentFromTheme_) {
        SrgbColor accent = context_.tokens.accent.resolved(environment);
        accent.alpha = 1;
        environment.accent = accent;
    }
    context_.environment = environment;
    if (root_) {
        root_->setPalette(readablePalette(environment));
        root_->update();
    }
    emit themeChanged();
}

} // namespace tavrine
