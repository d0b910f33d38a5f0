/*
 * Keeps shortcuts in the settings and the desktop-wide grabs in line with them. A shortcut is
 * grabbed only if onKeyUp has given it a binding, a grabber is set and the registry is not
 * suspended; applyGrab decides this, and each change of binding, grabber, combination or
 * suspension leads to it. Combinations are not cached, so applyGrab always works from the stored
 * value. The grabber is not owned: it must outlive the registry or be taken away with
 * setKeyGrabber(nullptr) before it is destroyed.
 */
#include "model/shortcuts/GlobalShortcutRegistry.h"

#include "model/shortcuts/KeyCombinationText.h"

#include <stdexcept>

namespace tavrine {

const ShortcutName& ShortcutName::showSearch() {
    static const ShortcutName name{u"showSearch"_qs,
                                   QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Space)};
    return name;
}

GlobalShortcutRegistry::GlobalShortcutRegistry(std::shared_ptr<QSettings> settings, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings)) {
    // The other methods use settings_ without checking it, so a null one is refused here.
    if (!settings_)
        throw std::invalid_argument("GlobalShortcutRegistry needs a settings object");
}

GlobalShortcutRegistry::~GlobalShortcutRegistry() {
    if (grabber_) {
        for (const Binding& binding : std::as_const(bindings_))
            grabber_->release(binding.name.name);
    }
}

QString GlobalShortcutRegistry::settingsKey(const QString& name) {
    return u"tavrine.shortcuts."_qs + name;
}

void GlobalShortcutRegistry::setKeyGrabber(KeyGrabber* grabber) {
    // The old grabber is still called here, so it must be alive when it is replaced.
    if (grabber_) {
        for (const Binding& binding : std::as_const(bindings_))
            grabber_->release(binding.name.name);
    }
    grabber_ = grabber;
    for (const Binding& binding : std::as_const(bindings_))
        applyGrab(binding.name);
}

std::optional<QKeyCombination> GlobalShortcutRegistry::shortcut(const ShortcutName& name) const {
    const QVariant stored = settings_->value(settingsKey(name.name));
    // A missing value is an invalid QVariant and gives the default. An empty string is a stored
    // value and means cleared, so the two must not be merged.
    if (stored.typeId() != QMetaType::QString)
        return name.defaultShortcut;
    const QString text = stored.toString();
    if (text.isEmpty())
        return std::nullopt;
    if (const std::optional<QKeyCombination> combination = keyCombinationFromText(text))
        return combination;
    return name.defaultShortcut;
}

void GlobalShortcutRegistry::setShortcut(const ShortcutName& name,
                                         std::optional<QKeyCombination> combination) {
    QString text;
    if (combination) {
        const std::optional<QString> written = keyCombinationText(*combination);
        // Throwing before setValue leaves the earlier shortcut in force; storing an empty text
        // instead would read back as cleared.
        if (!written)
            throw std::invalid_argument("a shortcut needs a key with a name");
        text = *written;
    }
    settings_->setValue(settingsKey(name.name), text);
    changed(name);
}

void GlobalShortcutRegistry::resetShortcut(const ShortcutName& name) {
    settings_->remove(settingsKey(name.name));
    changed(name);
}

void GlobalShortcutRegistry::onKeyUp(const ShortcutName& name, std::function<void()> action) {
    if (grabber_ && bindings_.contains(name.name))
        grabber_->release(name.name);
    // Replaces an earlier action of the same name. The whole ShortcutName is kept because
    // applyGrab needs its default combination later.
    bindings_.insert(name.name, Binding{name, std::move(action)});
    applyGrab(name);
}

void GlobalShortcutRegistry::keyReleased(const QString& name) {
    const auto found = bindings_.constFind(name);
    // Names without a binding and empty actions are ignored.
    if (found != bindings_.cend() && found->action)
        found->action();
}

QString GlobalShortcutRegistry::displayText(QKeyCombination combination) {
    return keyCombinationText(combination).value_or(QString());
}

// Ctrl+K passes, Shift+K is refused for lack of Ctrl, Alt or Meta, and F5 passes alone, provided
// the combination has a text.
bool GlobalShortcutRegistry::isRecordable(QKeyCombination combination) {
    const Qt::Key key = combination.key();
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_unknown:
        return false;
    default:
        break;
    }
    if (!keyCombinationText(combination))
        return false;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    return functionKey || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void GlobalShortcutRegistry::setSuspended(bool suspended) {
    if (suspended_ == suspended)
        return;
    // Set before the loop because applyGrab reads it: when true it stops after releasing, when
    // false it grabs again. A combination recorded in between is picked up on resuming.
    suspended_ = suspended;
    for (const Binding& binding : std::as_const(bindings_))
        applyGrab(binding.name);
}

void GlobalShortcutRegistry::applyGrab(const ShortcutName& name) {
    if (!grabber_)
        return;
    // Releasing first drops the previous combination, which is no longer known here. It also runs
    // when nothing was grabbed, so a KeyGrabber must accept the release of a name it does not
    // hold.
    grabber_->release(name.name);
    if (suspended_)
        return;
    if (const std::optional<QKeyCombination> combination = shortcut(name))
        grabber_->grab(name.name, *combination);
}

void GlobalShortcutRegistry::changed(const ShortcutName& name) {
    // A shortcut without an action is stored and announced but not taken from the desktop. The
    // grab is renewed before the signal, so listeners run after it.
    if (bindings_.contains(name.name))
        applyGrab(name);
    emit shortcutChanged(name.name);
}

} // namespace tavrine
