// The search panel over the sample library, in every theme: an empty query, a typed query with its
// matches marked, filter pills, the "@" draft with its suggestion menu open, each empty state, and
// the moment between a keystroke and its answer.

#include "GalleryModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <tuple>
#include <vector>

namespace tavrine::gallery {
namespace {

// Copies the sample library into the scratch folder once, optionally with a file that cannot be read.
QString sampleLibrary(const GalleryContext& context, bool withBrokenFile) {
    const QString target = context.scratchFolder + (withBrokenFile ? u"/library-broken"_qs : u"/library"_qs);
    if (QDir(target).exists())
        return target;
    copySampleLibrary(target);
    if (withBrokenFile) {
        QFile broken(target + u"/Notes/unfinished.md"_qs);
        if (broken.open(QIODevice::WriteOnly))
            broken.write("---\nschema: tavrine/v1\ntype: note\nname: [unclosed\n---\nBody.\n");
    }
    return target;
}

enum class PanelLibrary { none, sample, withIssue };

// Owns the model and the panel it shows; what the gallery places in its frame.
class PanelPage : public QWidget {
public:
    PanelPage(const GalleryContext& context, PanelLibrary library, const QString& typed) {
        setAttribute(Qt::WA_DontShowOnScreen);
        const PageModelSetup setup = pageModelSetup(context, u"panel-"_qs, true);
        model_ = makePageModel(setup);
        if (library != PanelLibrary::none)
            importLibrary(*model_, *setup.choosers,
                          sampleLibrary(context, library == PanelLibrary::withIssue));
        showPanel(this, *model_, context, typed);
    }

private:
    std::unique_ptr<AppModel> model_;
};

// A key typed and its answer not yet come (its search waits a second here). Right after the key the
// rows of the query before it stay up; they go once the answer comes or 120 ms have passed, when the
// middle of the panel is empty. Without that hold every keystroke would show the second picture
// until its answer, a blink of the whole list at each key.
class KeystrokePage : public QWidget {
public:
    KeystrokePage(const GalleryContext& context, bool holdOver) {
        setAttribute(Qt::WA_DontShowOnScreen);
        PageModelSetup setup = pageModelSetup(context, u"keystroke-"_qs, true);
        setup.options.searchDebounce = std::chrono::seconds(1);
        model_ = makePageModel(setup);
        importLibrary(*model_, *setup.choosers, sampleLibrary(context, false));
        showPanel(this, *model_, context, {});
        typeIntoFocus(this, u"d"_qs);
        if (!holdOver)
            return;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

private:
    std::unique_ptr<AppModel> model_;
};

GALLERY_VIEW_BARE(panelKeystrokeRowsHeld, panelPageSize.width(), panelPageSize.height()) {
    return new KeystrokePage(gallery, false);
}

GALLERY_VIEW_BARE(panelKeystrokeHoldOver, panelPageSize.width(), panelPageSize.height()) {
    return new KeystrokePage(gallery, true);
}

const bool panelViewsRegistered = [] {
    const std::vector<std::tuple<QString, PanelLibrary, QString>> pages{
        {u"panelEmptyQuery"_qs, PanelLibrary::sample, {}},
        {u"panelTypedQuery"_qs, PanelLibrary::sample, u"docker"_qs},
        {u"panelFilterPills"_qs, PanelLibrary::sample, u"@docker logs"_qs},
        {u"panelSuggestionMenu"_qs, PanelLibrary::sample, u"@d"_qs},
        {u"panelNoLibrary"_qs, PanelLibrary::none, {}},
        {u"panelNoResults"_qs, PanelLibrary::sample, u"zebra"_qs},
        {u"panelImportIssues"_qs, PanelLibrary::withIssue, u"zebra"_qs},
    };
    for (const auto& [name, library, typed] : pages) {
        Registration(
            name, panelPageSize,
            [library, typed](const GalleryContext& context) {
                return new PanelPage(context, library, typed);
            },
            false);
    }
    return true;
}();

} // namespace
} // namespace tavrine::gallery
