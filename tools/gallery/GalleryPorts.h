#pragma once

// What a gallery page's model is given in place of the desktop: its own settings file with the page's
// theme, a clipboard that keeps nothing, a chooser that answers with a folder the page sets, and windows
// that only say whether the panel counts as shown. The gallery renders; it never copies or opens anything.

#include "Gallery.h"
#include "core/appearance/AppearanceSettingsStore.h"
#include "model/ports/AppWindows.h"
#include "model/ports/Choosers.h"
#include "model/ports/Clipboard.h"

#include <QSettings>

#include <memory>
#include <optional>

namespace tavrine::gallery {

class NoClipboard final : public Clipboard {
public:
    void setText(const QString&) override {}
};

class FolderChooser final : public Choosers {
public:
    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override {
        return folder;
    }
    std::optional<QString> chooseFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> folder;
};

class GalleryWindows final : public AppWindows {
public:
    explicit GalleryWindows(bool panelShown)
        : panelShown_(panelShown) {}
    bool isSearchPanelVisible() const override { return panelShown_; }
    void presentSearchPanel() override {}
    void hideSearchPanel() override {}
    void showSettingsWindow() override {}

private:
    bool panelShown_;
};

// A fresh settings file for one page in one theme, holding the theme and its recommended font.
inline std::shared_ptr<QSettings> pageSettings(const GalleryContext& context, const QString& page) {
    auto settings = std::make_shared<QSettings>(
        context.scratchFolder + u'/' + page + rawValue(context.preset) + u".conf"_qs, QSettings::IniFormat);
    settings->clear();
    AppearanceSettingsStore::saveTheme(context.preset, *settings);
    AppearanceSettingsStore::saveFont(recommendedFont(context.preset), *settings);
    // As the app applies a theme: with its font and its badge set.
    AppearanceSettingsStore::saveBadgePreset(recommendedBadgePreset(context.preset), *settings);
    TypeBadgeDefaultsStore::applyPreset(recommendedBadgePreset(context.preset), *settings);
    return settings;
}

} // namespace tavrine::gallery
