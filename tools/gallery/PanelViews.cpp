// The search panel over the sample library, in every theme: an empty query, a typed query with its
// matches marked, filter pills, the "@" draft with its suggestion menu open, and each empty state.

#include "GalleryModel.h"

#include <QDir>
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

enum class Library { none, sample, withIssue };

// Owns the model and the panel it shows; what the gallery places in its frame.
class PanelPage : public QWidget {
public:
    PanelPage(const GalleryContext& context, Library library, const QString& typed) {
        setAttribute(Qt::WA_DontShowOnScreen);
        const PageModelSetup setup = pageModelSetup(context, u"panel-"_qs, true);
        model_ = makePageModel(setup);
        if (library != Library::none)
            importLibrary(*model_, *setup.choosers, sampleLibrary(context, library == Library::withIssue));
        showPanel(this, *model_, context, typed);
    }

private:
    std::unique_ptr<AppModel> model_;
};

const bool registered = [] {
    const std::vector<std::tuple<QString, Library, QString>> pages{
        {u"panelEmptyQuery"_qs, Library::sample, {}},
        {u"panelTypedQuery"_qs, Library::sample, u"docker"_qs},
        {u"panelFilterPills"_qs, Library::sample, u"@docker logs"_qs},
        {u"panelSuggestionMenu"_qs, Library::sample, u"@d"_qs},
        {u"panelNoLibrary"_qs, Library::none, {}},
        {u"panelNoResults"_qs, Library::sample, u"zebra"_qs},
        {u"panelImportIssues"_qs, Library::withIssue, u"zebra"_qs},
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
