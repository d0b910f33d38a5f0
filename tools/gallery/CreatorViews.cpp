// The entry creator over the search panel, in every theme: a fresh form, each entry type filled in
// and each with the problem that keeps it from being created, the optional section with identity
// badges, a failed save and the blocked state without a library folder.

#include "GalleryModel.h"

#include "ui/creator/CreatorEditor.h"
#include "ui/creator/CreatorField.h"
#include "ui/creator/CreatorFooter.h"
#include "ui/creator/CreatorLanguagePicker.h"
#include "ui/creator/CreatorOverlay.h"
#include "ui/creator/CreatorSection.h"
#include "ui/creator/CreatorTypePicker.h"
#include "ui/detail/DetailOverlay.h"
#include "ui/panel/SearchPanelView.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>

#include <functional>

namespace tavrine::gallery {
namespace {

// Types into a widget as the keyboard would; "\n" is Return.
void type(QWidget* target, const QString& text) {
    // Events go straight to the target and are handled before sendEvent returns, so the characters
    // arrive in order.
    target->setFocus(Qt::OtherFocusReason);
    for (const QChar character : text) {
        // Return is the one character sent with a key code; the rest carry 0 and count only by
        // their text. For "a\n" the target gets key 0 with "a", then Key_Return with "\r", each as
        // a press and a release.
        const bool newline = character == u'\n';
        QKeyEvent press(QEvent::KeyPress, newline ? Qt::Key_Return : 0, Qt::NoModifier,
                        newline ? u"\r"_qs : QString(character));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, newline ? Qt::Key_Return : 0, Qt::NoModifier,
                          newline ? u"\r"_qs : QString(character));
        QApplication::sendEvent(target, &release);
    }
    QCoreApplication::processEvents();
}

// What a page does to the open creator before it is drawn.
struct Form {
    // Both are borrowed from the page, and the Form itself is a temporary of the fill call, so a
    // fill must not keep them for later.
    CreatorOverlay* overlay;
    AppModel& model;

    // Gives null when no descendant has both the name and the type. field() and click() use the
    // result at once, so their widget must already exist.
    template <typename T = QWidget> T* find(const QString& name) const {
        return overlay->findChild<T*>(name);
    }
    void field(const QString& title, const QString& text) const {
        type(find<CreatorField>(u"field:"_qs + title)->lineEdit(), text);
    }
    // The editor of that title in the shown type's fields (or anywhere, for the optional notes).
    void editor(const QString& title, const QString& text, QWidget* within = nullptr) const {
        // Several editors can share a title: "Command" names one in the command form and one in
        // each group variant. The first visible match takes the text, and `within` narrows the
        // search to one variant. With no visible match nothing is typed.
        for (CreatorEditor* candidate :
             (within ? within : overlay)->findChildren<CreatorEditor*>(u"editor:"_qs + title)) {
            // Asks whether the editor would show if the overlay did, so the answer does not depend
            // on the page being on screen.
            if (candidate->isVisibleTo(overlay)) {
                type(candidate->textEdit(), text);
                return;
            }
        }
    }
    void click(const QString& name) const { find<QAbstractButton>(name)->click(); }
    void chooseType(TavrineItemType type) const { click(u"typeCard:"_qs + rawValue(type)); }
    // Scrolls the form so that the widget stands at its top.
    void scrollTo(QWidget* widget, int above = 4) const {
        QScrollArea* form = overlay->form();
        // Brings positions up to date after fields were added or shown; otherwise the offset below
        // could come from the old layout.
        form->widget()->layout()->activate();
        const int top = widget->mapTo(form->widget(), QPoint(0, 0)).y();
        // The position is relative to the form's content, so the current scroll does not matter. A
        // widget at 300 with 4 above scrolls to 296; the scroll bar clamps values outside its
        // range.
        form->verticalScrollBar()->setValue(top - above);
    }
    void scrollToTypeFields() const { scrollTo(overlay->typeSection()); }
};

// What the page's model imports: nothing, a copy of the sample library, or such a copy with a file
// in place of its Commands folder.
enum class CreatorLibrary { none, sample, blockedCommands };

// Does all its work in the constructor: it makes the model, imports the library, shows the panel,
// opens the creator through the model, and only then lets the fill act on the form.
class CreatorPage : public QWidget {
public:
    CreatorPage(const GalleryContext& context, const QString& name, CreatorLibrary library,
                const std::function<void(const Form&)>& fill) {
        setAttribute(Qt::WA_DontShowOnScreen);
        const PageModelSetup setup = pageModelSetup(context, u"creator-"_qs + name, true);
        model_ = makePageModel(setup);
        if (library != CreatorLibrary::none) {
            // A copy of the sample library of its own for each page, so that what a page saves stays there.
            const QString folder = context.scratchFolder + u"/creator-"_qs + name;
            copySampleLibrary(folder);
            if (library == CreatorLibrary::blockedCommands) {
                // A file where the Commands folder would go: the save cannot make its folder.
                QFile blocker(folder + u"/Commands"_qs);
                // The folder has to go before the open, since a file cannot be created under the
                // name of an existing directory. Both happen before the import, so the model never
                // sees the copy with its Commands folder.
                QDir(folder + u"/Commands"_qs).removeRecursively();
                if (blocker.open(QIODevice::WriteOnly))
                    blocker.write("not a folder\n");
            }
            importLibrary(*model_, *setup.choosers, folder);
        }
        panel_ = std::make_unique<SearchPanelView>(
            *model_, [] {}, PanelOverlayFactories{makeDetailOverlay, makeCreatorOverlay});
        ThemeScope::attach(panel_.get())->setInheritedColorScheme(context.scheme);
        showPage(this, panel_.get(), panelSize);
        settle(*model_);
        model_->search().setCreatorIsOpen(true);
        settle(*model_);
        auto* overlay = findChild<CreatorOverlay*>();
        // An empty fill, as creatorFresh and creatorBlocked pass, leaves the creator as it opened.
        if (overlay && fill) {
            fill(Form{overlay, *model_});
            settle(*model_);
        }
    }
    ~CreatorPage() override {
        // The panel was built on the model, so it goes first. The model must still be alive for
        // the settle that follows, which is why this is not left to the members' own destruction.
        panel_.reset();
        settle(*model_);
    }

private:
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QWidget> panel_;
};

void registerPage(const QString& name, CreatorLibrary library, std::function<void(const Form&)> fill) {
    Registration(
        name, panelPageSize,
        [name, library, fill](const GalleryContext& context) {
            return new CreatorPage(context, name, library, fill);
        },
        false);
}

// Each type filled in, and with the one problem that keeps it from being created.
void fillCommand(const Form& form, bool complete) {
    // Unlike the other fills this one chooses no type, so it relies on a fresh form showing the
    // command fields.
    form.field(u"Name"_qs, u"Disk usage by mount"_qs);
    form.field(u"Topic path"_qs, u"Linux/Storage"_qs);
    form.field(u"Tags"_qs, u"disk, ops"_qs);
    form.field(u"Description"_qs, u"How full each mounted file system is"_qs);
    // The incomplete page leaves the command itself empty, and the expected output with it.
    if (complete) {
        form.editor(u"Command"_qs, u"df -h --output=source,pcent,target | sort -k2 -r"_qs);
        form.editor(u"Expected output"_qs, u"/dev/nvme0n1p2   87% /\n/dev/sda1        41% /data"_qs);
    }
    form.scrollToTypeFields();
}

void fillGroup(const Form& form, bool complete) {
    form.chooseType(TavrineItemType::commandGroup);
    form.field(u"Name"_qs, u"Archives with tar"_qs);
    form.field(u"Topic path"_qs, u"Archives"_qs);
    form.editor(u"Group expected output"_qs, u"Nothing on success."_qs);
    // One click has to be enough for both variant:0 and variant:1 to exist, so the form must start
    // with one variant.
    form.click(u"addVariant"_qs);
    if (complete) {
        QWidget* first = form.find(u"variant:0"_qs);
        QWidget* second = form.find(u"variant:1"_qs);
        // Both variants have a field named "field:Header", so it is looked up inside its own
        // variant; a search from the overlay would find the first one both times.
        type(first->findChild<CreatorField*>(u"field:Header"_qs)->lineEdit(), u"Create"_qs);
        form.editor(u"Command"_qs, u"tar czf archive.tar.gz folder/"_qs, first);
        type(second->findChild<CreatorField*>(u"field:Header"_qs)->lineEdit(), u"Extract"_qs);
        form.editor(u"Command"_qs, u"tar xzf archive.tar.gz -C target/"_qs, second);
    }
    form.scrollToTypeFields();
}

void fillBug(const Form& form, bool complete) {
    form.chooseType(TavrineItemType::bug);
    form.field(u"Name"_qs, u"Login loops on large cookies"_qs);
    form.field(u"Tags"_qs, u"auth, browser"_qs);
    // Only the bug ID is missing from the incomplete page; the other fields are the same on both.
    if (complete)
        form.field(u"Bug ID"_qs, u"AUTH-1234"_qs);
    form.editor(u"Workaround"_qs, u"Clear the site's cookies, then sign in again."_qs);
    form.editor(u"Resolution"_qs, u"Fixed in 4.2: the session cookie is split in two."_qs);
    form.scrollToTypeFields();
}

void fillScript(const Form& form, bool complete) {
    form.chooseType(TavrineItemType::script);
    form.field(u"Name"_qs, u"Rotate old logs"_qs);
    // The incomplete page has a name but neither a language choice nor a script.
    if (complete) {
        form.click(u"languageButton:python"_qs);
        form.editor(u"Script"_qs,
                    u"import pathlib, gzip\n\nfor log in pathlib.Path('/var/log/app').glob('*.log'):\n"
                    u"    with open(log, 'rb') as source, gzip.open(f'{log}.gz', 'wb') as target:\n"
                    u"        target.write(source.read())"_qs);
    }
    form.scrollToTypeFields();
}

void fillNote(const Form& form, bool complete) {
    form.chooseType(TavrineItemType::note);
    form.field(u"Name"_qs, u"Release checklist"_qs);
    if (complete)
        form.editor(u"Markdown"_qs,
                    u"# Before tagging\n\n- Run the whole test suite\n- Update the changelog\n"
                    u"- [ ] Sign the tag\n\nSee https://example.org/release for details."_qs);
    form.scrollToTypeFields();
}

// The lambda matters for its side effect: initializing this constant registers the pages. The
// value true carries nothing.
const bool creatorViewsRegistered = [] {
    registerPage(u"creatorFresh"_qs, CreatorLibrary::sample, nullptr);
    const std::vector<std::pair<QString, void (*)(const Form&, bool)>> types{
        {u"Command"_qs, fillCommand}, {u"Group"_qs, fillGroup}, {u"Bug"_qs, fillBug},
        {u"Script"_qs, fillScript},   {u"Note"_qs, fillNote},
    };
    // Each row gives two pages: "Command" becomes creatorCommand, filled in full, and
    // creatorCommandInvalid, filled with complete as false.
    for (const auto& [name, fill] : types) {
        registerPage(u"creator"_qs + name, CreatorLibrary::sample,
                     [fill](const Form& form) { fill(form, true); });
        registerPage(u"creator"_qs + name + u"Invalid"_qs, CreatorLibrary::sample,
                     [fill](const Form& form) { fill(form, false); });
    }
    registerPage(u"creatorOptional"_qs, CreatorLibrary::sample, [](const Form& form) {
        // The badges go into the model first, because the pill clicked further down is found by
        // the ID of the second one, B2.
        form.model.appearance().addIdentityBadge(
            {u"B1"_qs, u"Apple"_qs, u"globe"_qs, std::nullopt, u"gray"_qs});
        form.model.appearance().addIdentityBadge(
            {u"B2"_qs, u"Kubernetes"_qs, u"shippingbox"_qs, std::nullopt, u"blue"_qs});
        form.model.appearance().addIdentityBadge(
            {u"B3"_qs, u"Vendor Docs"_qs, u"book"_qs, std::nullopt, u"orange"_qs});
        form.field(u"Name"_qs, u"List pods"_qs);
        form.editor(u"Command"_qs, u"kubectl get pods -A"_qs);
        // Opened before the notes are typed, since editor() passes over editors that are hidden.
        form.click(u"optionalToggle"_qs);
        form.field(u"Aliases"_qs, u"pods, k get po"_qs);
        form.editor(u"Notes"_qs, u"Add -w to watch."_qs);
        form.click(u"identityPill:B2"_qs);
        // Leaves 150 pixels above the section instead of the usual 4, so that part of the form
        // before it stays in view.
        form.scrollTo(form.find(u"section:Identity Badge"_qs), 150);
    });
    registerPage(u"creatorSaveError"_qs, CreatorLibrary::blockedCommands, [](const Form& form) {
        form.field(u"Name"_qs, u"Show listening sockets"_qs);
        form.field(u"Topic path"_qs, u"Networking/Diagnostics/Sockets and ports/Listening"_qs);
        form.editor(u"Command"_qs, u"ss -tlnp"_qs);
        form.click(u"createButton"_qs);
        // Lets the model and the event queue finish with the save before scrolling, so that the
        // position is taken from the form as the failure leaves it.
        settle(form.model);
        QCoreApplication::processEvents();
        form.scrollToTypeFields();
    });
    registerPage(u"creatorBlocked"_qs, CreatorLibrary::none, nullptr);
    return true;
}();

} // namespace
} // namespace tavrine::gallery
