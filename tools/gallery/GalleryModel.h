#pragma once

// What the pages that show a live model share: the model over an in-memory store with the page's own
// settings and the gallery's stand-in ports, a copy of the sample library to import, the wait until
// the model is at rest, and the page laid out around what it shows.

#include "Gallery.h"
#include "GalleryPorts.h"

#include "model/AppModel.h"
#include "ui/panel/SearchPanelView.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace tavrine::gallery {

// The options and services a page's model is made from; a page may add to them before making it.
struct PageModelSetup {
    AppModelOptions options;
    AppServices services;
    std::shared_ptr<FolderChooser> choosers;
};

// An in-memory store, no shortcut registration, a 1 ms search debounce and the page's own settings
// file named `page`; `panelShown` is what the windows answer when asked whether the panel is shown.
PageModelSetup pageModelSetup(const GalleryContext& context, const QString& page, bool panelShown);

// Makes the model and waits until it has loaded.
std::unique_ptr<AppModel> makePageModel(const PageModelSetup& setup);

// Imports `folder` as the library, as the folder chooser answers, and waits for the import.
void importLibrary(AppModel& model, FolderChooser& choosers, const QString& folder);

// Processes events until the model is idle, no plugin command runs and at least `atLeastMilliseconds`
// have passed, so what it started has been drawn; false if it is still busy after 10 s.
bool settle(AppModel& model, int atLeastMilliseconds = 60);

// Types as the keyboard would: each key to the widget that has the focus then, or to `window`.
void typeIntoFocus(QWidget* window, const QString& text);

// Copies the sample library into `target`, emptying it first, so what a page saves stays its own.
void copySampleLibrary(const QString& target);

// `content` fills `page`, which takes `size`, is shown (off screen) and made the active window.
void showPage(QWidget* page, QWidget* content, QSize size);

// The search panel over `model` fills `page` in the page's colour scheme, opening the given overlays
// (none by default); once it is drawn, `typed` goes into its search field as typed.
void showPanel(QWidget* page, AppModel& model, const GalleryContext& context, const QString& typed,
               PanelOverlayFactories overlays = {});

// The search panel's size in the app (and on the panel's pages), and the frame the gallery gives such a
// page.
inline constexpr QSize panelSize(760, 520);
inline constexpr QSize panelPageSize(760 + 32, 520 + 32);

} // namespace tavrine::gallery
