// The creator's widget tree: what a fresh creator shows, the fields of each type, shared fields,
// variants, language buttons, identity badges, the blocked state, the scrim, and what must show in
// every theme.

#include "CreatorTestSupport.h"
#include "core/appearance/AppearanceTestSupport.h"

#include "ui/badges/IdentityBadgePill.h"
#include "ui/creator/CreatorLanguagePicker.h"
#include "ui/creator/CreatorNoIdentityPill.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/ThemeScope.h"

#include <QScrollArea>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// Describes the fields and editors a user can see, in the order of the widget tree, so the
// expected lists depend on the order of creation. An editor's minimum height and font are part of
// its text: "editor Command 72 mono" is titled Command, at least 72 high and monospaced.
QStringList visibleTitles(QWidget* within) {
    QStringList titles;
    for (QWidget* widget : within->findChildren<QWidget*>()) {
        // Qt also calls a widget invisible when a parent is hidden, so collapsed parts drop out
        // without being named.
        if (!widget->isVisible())
            continue;
        if (auto* field = qobject_cast<CreatorField*>(widget))
            titles.append(u"field "_qs + field->title());
        else if (auto* editor = qobject_cast<CreatorEditor*>(widget))
            titles.append(u"editor "_qs + editor->title() + u' ' +
                          QString::number(editor->minimumEditorHeight()) +
                          (editor->isMonospaced() ? u" mono"_qs : QString()));
    }
    return titles;
}

TEST(CreatorStructure, AFreshCreatorOffersACommandNeedingANameAndCanBeCancelled) {
    CreatorHarness harness;
    CreatorOverlay* overlay = harness.overlay();
    CreatorTypePicker* picker = overlay->typePicker();
    EXPECT_EQ(picker->selection(), TavrineItemType::command);
    // Goes through all the types, so a second selected card fails as surely as a missing one.
    for (TavrineItemType type : allTavrineItemTypes)
        EXPECT_EQ(picker->card(type)->isSelected(), type == TavrineItemType::command)
            << rawValue(type).toStdString();

    EXPECT_EQ(overlay->typeSection()->title(), u"Command"_qs);
    EXPECT_EQ(overlay->typeSection()->symbol(), u"terminal"_qs);
    EXPECT_EQ(visibleTitles(overlay->typeSection()),
              (QStringList{u"editor Command 72 mono"_qs, u"editor Expected output 72 mono"_qs}));
    EXPECT_TRUE(harness.find(u"section:Basics"_qs)->isVisible());
    EXPECT_FALSE(overlay->optionalContent()->isVisible());
    EXPECT_FALSE(harness.find(u"creatorBlocked"_qs)->isVisible());

    EXPECT_EQ(harness.stateLine(), u"Name is required."_qs);
    EXPECT_FALSE(harness.createButton()->isEnabled());
    // A draft that does not validate can still be abandoned.
    EXPECT_TRUE(harness.cancelButton()->isEnabled());
    // Without a name the file is called "entry", so the footer has a path to show from the start.
    EXPECT_EQ(harness.destination(), u"Commands/entry.md"_qs);
    // The keyboard starts in the Name field.
    EXPECT_EQ(QApplication::focusWidget(), harness.field(u"Name"_qs)->lineEdit());

    harness.click(harness.find(u"optionalToggle"_qs));
    EXPECT_TRUE(overlay->optionalContent()->isVisible());
    // With no badge chosen, having no identity is itself the selected choice.
    EXPECT_TRUE(harness.find<CreatorNoIdentityPill>(u"noIdentityPill"_qs)->selected());
    EXPECT_TRUE(harness.find(u"noBadgesYet"_qs)->isVisible());

    // Cancel abandons it as it is.
    harness.click(harness.cancelButton());
    EXPECT_FALSE(harness.model().search().creatorIsOpen());
    // Cancel must close without writing, whatever the draft holds.
    EXPECT_EQ(harness.library().writes(), 0);
}

TEST(CreatorStructure, TheCardIsCentredAtItsWidthWithTheFormBelowItsLimit) {
    CreatorHarness harness;
    CreatorOverlay* overlay = harness.overlay();
    // The host is wide enough here for the card to reach its limit; the narrow case comes at the
    // end of the test.
    EXPECT_EQ(overlay->card()->width(), CreatorOverlay::maximumCardWidth);
    EXPECT_EQ(overlay->card()->geometry().center().x(), overlay->rect().center().x());
    EXPECT_LE(overlay->form()->height(), CreatorOverlay::formMaximumHeight);
    EXPECT_GE(overlay->card()->y(), CreatorOverlay::outerPadding);
    EXPECT_LE(overlay->card()->geometry().bottom(), overlay->height() - CreatorOverlay::outerPadding);
    // All five cards stand in one row.
    EXPECT_EQ(overlay->typePicker()->columns(), 5);
    // A short host shrinks the form, not the card's frame.
    overlay->resize(560, 360);
    // Lets the layout work posted by the resize run, or the sizes below would still be the old
    // ones.
    QCoreApplication::processEvents();
    EXPECT_LT(overlay->form()->height(), CreatorOverlay::formMaximumHeight);
    // At this height the card need only stay inside the overlay; the outer padding asked for above
    // is not checked.
    EXPECT_LE(overlay->card()->geometry().bottom(), overlay->height());
    // The padding is taken off on both sides of the 560.
    EXPECT_LE(overlay->card()->width(), 560 - 2 * CreatorOverlay::outerPadding);
}

// A type with the title, symbol and contents its section must show. The fields use the text form
// of visibleTitles.
struct TypeCase {
    TavrineItemType type;
    QString title;
    QString symbol;
    QStringList fields;
};

// Names the type when a case fails; GoogleTest finds the function by the argument's namespace.
void PrintTo(const TypeCase& c, std::ostream* out) {
    *out << rawValue(c.type).toStdString();
}

class CreatorTypeFields : public ::testing::TestWithParam<TypeCase> {};

TEST_P(CreatorTypeFields, EachTypeShowsItsOwnSectionAndFields) {
    CreatorHarness harness;
    // The card, the draft and the section all have to follow this one choice, so each is checked
    // below.
    harness.chooseType(GetParam().type);
    CreatorOverlay* overlay = harness.overlay();
    EXPECT_EQ(overlay->typePicker()->selection(), GetParam().type);
    EXPECT_EQ(overlay->state().draft.type, GetParam().type);
    EXPECT_EQ(overlay->typeSection()->title(), GetParam().title);
    EXPECT_EQ(overlay->typeSection()->symbol(), GetParam().symbol);
    EXPECT_EQ(visibleTitles(overlay->typeSection()), GetParam().fields);
    // The optional Notes editor stands beside Aliases except for a note, whose Markdown is its notes.
    harness.click(harness.find(u"optionalToggle"_qs));
    QStringList search = visibleTitles(harness.find(u"section:Search And Notes"_qs));
    const QStringList expected = GetParam().type == TavrineItemType::note
                                     ? QStringList{u"field Aliases"_qs}
                                     : QStringList{u"field Aliases"_qs, u"editor Notes 72"_qs};
    EXPECT_EQ(search, expected);
}

// The numbers are minimum editor heights and "mono" marks a monospaced editor, so a change to
// either in the form has to be made here too. The group's row includes Header, Command and
// Expected output because a fresh group already holds one empty variant.
INSTANTIATE_TEST_SUITE_P(
    Types, CreatorTypeFields,
    ::testing::Values(
        TypeCase{TavrineItemType::command,
                 u"Command"_qs,
                 u"terminal"_qs,
                 {u"editor Command 72 mono"_qs, u"editor Expected output 72 mono"_qs}},
        TypeCase{TavrineItemType::commandGroup,
                 u"Command Variants"_qs,
                 u"square.stack.3d.up"_qs,
                 {u"editor Group expected output 64 mono"_qs, u"field Header"_qs,
                  u"editor Command 60 mono"_qs, u"editor Expected output 54 mono"_qs}},
        TypeCase{TavrineItemType::bug,
                 u"Known Issue"_qs,
                 u"number"_qs,
                 {u"field Bug ID"_qs, u"editor Workaround 72"_qs, u"editor Resolution 72"_qs}},
        TypeCase{TavrineItemType::script,
                 u"Script"_qs,
                 u"curlybraces"_qs,
                 {u"field Language"_qs, u"editor Script 140 mono"_qs}},
        TypeCase{TavrineItemType::note, u"Markdown Note"_qs, u"note.text"_qs, {u"editor Markdown 170"_qs}}));

TEST(CreatorStructure, TypedFieldsSurviveTypeChangesAndSharedFieldsShowTheSameText) {
    CreatorHarness harness;
    harness.chooseType(TavrineItemType::bug);
    harness.typeInto(harness.field(u"Bug ID"_qs), u"BUG-7"_qs);
    harness.chooseType(TavrineItemType::command);
    // Typed as a command's output; the group below must show the same text under its own title.
    harness.typeInto(harness.editor(u"Expected output"_qs), u"done"_qs);
    harness.chooseType(TavrineItemType::bug);
    EXPECT_EQ(harness.field(u"Bug ID"_qs)->text(), u"BUG-7"_qs);
    // The group's expected output is the command's.
    harness.chooseType(TavrineItemType::commandGroup);
    EXPECT_EQ(harness.editor(u"Group expected output"_qs)->text(), u"done"_qs);
    // A note's Markdown is the optional Notes of the other types.
    harness.chooseType(TavrineItemType::note);
    harness.typeInto(harness.editor(u"Markdown"_qs), u"# Hi"_qs);
    harness.chooseType(TavrineItemType::command);
    harness.click(harness.find(u"optionalToggle"_qs));
    EXPECT_EQ(harness.editor(u"Notes"_qs)->text(), u"# Hi"_qs);
    // The draft is a command yet still carries the bug ID: changing the type hides fields but does
    // not clear them.
    const TavrineEntryDraft draft = harness.overlay()->outputDraft();
    EXPECT_EQ(draft.type, TavrineItemType::command);
    EXPECT_EQ(draft.bugID, u"BUG-7"_qs);
    EXPECT_EQ(draft.notes, u"# Hi"_qs);
}

TEST(CreatorStructure, VariantsAreAddedNumberedAndRemovedByPosition) {
    CreatorHarness harness;
    harness.chooseType(TavrineItemType::commandGroup);
    harness.typeInto(harness.field(u"Name"_qs), u"Archives"_qs);
    // With the name given, the next thing missing is reported. The one variant a new group starts
    // with is empty and does not count.
    EXPECT_EQ(harness.stateLine(), u"At least one command variant is required."_qs);
    // Looks the widget up by position on each call, so the answer follows the renumbering after a
    // removal. It is null when no variant stands at that position.
    auto variant = [&](int index) {
        return harness.find<CreatorCommandVariant>(u"variant:"_qs + QString::number(index));
    };
    ASSERT_NE(variant(0), nullptr);
    EXPECT_EQ(variant(0)->titleLabel()->text(), u"Variant 1"_qs);
    // The last variant cannot be removed, so its button stays hidden until there are two.
    EXPECT_FALSE(variant(0)->removeButton()->isVisible());

    harness.click(harness.find(u"addVariant"_qs));
    ASSERT_NE(variant(1), nullptr);
    EXPECT_EQ(variant(1)->titleLabel()->text(), u"Variant 2"_qs);
    EXPECT_TRUE(variant(0)->removeButton()->isVisible());
    EXPECT_TRUE(variant(1)->removeButton()->isVisible());
    // The new variant takes the keyboard.
    EXPECT_EQ(QApplication::focusWidget(), variant(1)->nameField()->lineEdit());

    harness.typeInto(variant(0)->nameField(), u"Create"_qs);
    harness.typeInto(variant(1)->nameField(), u"Extract"_qs);
    harness.typeInto(variant(1)->commandEditor(), u"tar xf a.tar"_qs);
    // One complete variant is enough: the first has a name but no command, and the group is still
    // ready.
    EXPECT_EQ(harness.footer()->state().stateLine.kind, CreatorStateLine::Kind::ready);

    harness.click(variant(0)->removeButton());
    // Gives work posted by the click a turn before the variants are looked up again.
    QCoreApplication::processEvents();
    // The second variant moves up into position 0 and takes its number with it, while its name and
    // command stay as typed.
    EXPECT_EQ(variant(1), nullptr);
    ASSERT_NE(variant(0), nullptr);
    EXPECT_EQ(variant(0)->titleLabel()->text(), u"Variant 1"_qs);
    EXPECT_EQ(variant(0)->nameField()->text(), u"Extract"_qs);
    EXPECT_EQ(variant(0)->commandEditor()->text(), u"tar xf a.tar"_qs);
    EXPECT_FALSE(variant(0)->removeButton()->isVisible());
    // The draft has to lose the variant together with the form, or the removed "Create" would
    // still be saved.
    const std::vector<TavrineCommand> commands = harness.overlay()->state().draft.commands;
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, u"Extract"_qs);
}

TEST(CreatorStructure, LanguageButtonsAndTheLanguageFieldShareTheScriptsLanguage) {
    CreatorHarness harness;
    harness.chooseType(TavrineItemType::script);
    // The name is typed first because the state line reports one missing thing at a time, the name
    // before the language and the language before the script.
    harness.typeInto(harness.field(u"Name"_qs), u"Rotate"_qs);
    EXPECT_EQ(harness.stateLine(), u"Language is required."_qs);
    auto* languages = harness.find<CreatorLanguagePicker>(u"languagePicker"_qs);
    QStringList names;
    for (Button* button : languages->buttons())
        names.append(button->text());
    EXPECT_EQ(names, (QStringList{u"bash"_qs, u"python"_qs, u"javascript"_qs, u"swift"_qs}));
    EXPECT_FALSE(languages->isLit(u"bash"_qs));

    harness.click(harness.find(u"languageButton:bash"_qs));
    // The button writes into the same language the field shows, so either can be used to change
    // it.
    EXPECT_EQ(harness.field(u"Language"_qs)->text(), u"bash"_qs);
    EXPECT_TRUE(languages->isLit(u"bash"_qs));
    EXPECT_EQ(harness.stateLine(), u"Script is required."_qs);

    // A selection typed with capitals lights the lower-case button.
    harness.field(u"Language"_qs)->lineEdit()->clear();
    harness.typeInto(harness.field(u"Language"_qs), u"Python"_qs);
    EXPECT_TRUE(languages->isLit(u"python"_qs));
    EXPECT_FALSE(languages->isLit(u"bash"_qs));
    // Capitals are ignored for lighting a button but kept in the draft as typed.
    EXPECT_EQ(harness.overlay()->state().draft.scriptLanguage, u"Python"_qs);
    harness.typeInto(harness.editor(u"Script"_qs), u"print(1)"_qs);
    EXPECT_EQ(harness.stateLine(), u"Ready to create"_qs);
}

// A badge where just the ID and the label vary. The ID is how its pill is found, as in
// "identityPill:B2", and the label is what the entry's display carries.
IdentityBadgePreset badge(const QString& id, const QString& label) {
    return IdentityBadgePreset{id, label, u"shippingbox"_qs, std::nullopt, u"blue"_qs};
}

TEST(CreatorStructure, IdentityPillsChooseTheDraftsDisplay) {
    CreatorHarness harness({.badges = {badge(u"B1"_qs, u"Kubernetes"_qs), badge(u"B2"_qs, u"Vendor"_qs)}});
    harness.click(harness.find(u"optionalToggle"_qs));
    EXPECT_FALSE(harness.find(u"noBadgesYet"_qs)->isVisible());
    auto* none = harness.find<CreatorNoIdentityPill>(u"noIdentityPill"_qs);
    auto* second = harness.find<IdentityBadgePillChoice>(u"identityPill:B2"_qs);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(none->selected());
    // The pill is selected at this point, so this width includes the check mark; the later widths
    // are measured against it.
    const int narrow = none->sizeHint().width();

    harness.click(second);
    EXPECT_TRUE(second->selected());
    EXPECT_FALSE(none->selected());
    // The check mark leaves the no-identity pill, which narrows.
    EXPECT_LT(none->sizeHint().width(), narrow + 1);
    std::optional<TavrineDisplay> display = harness.overlay()->outputDraft().display;
    // Stops here if there is no display, since the next lines read through the optional.
    ASSERT_TRUE(display.has_value());
    EXPECT_EQ(display->label, u"Vendor"_qs);
    EXPECT_FALSE(display->svgIcon.has_value());

    // The chosen badge is deleted meanwhile: nothing is selected and nothing is carried.
    harness.model().appearance().removeIdentityBadge(u"B2"_qs);
    QCoreApplication::processEvents();
    // processEvents does not reliably carry out deleteLater outside a running event loop, so the
    // deletions are delivered by hand. After this the pointer to the second pill must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(harness.find(u"identityPill:B2"_qs), nullptr);
    // The choice does not fall back to no identity by itself; the user has to pick again.
    EXPECT_FALSE(none->selected());
    EXPECT_FALSE(harness.find<IdentityBadgePillChoice>(u"identityPill:B1"_qs)->selected());
    // The draft must not carry the label of a badge that is gone.
    EXPECT_FALSE(harness.overlay()->outputDraft().display.has_value());

    harness.click(none);
    EXPECT_TRUE(none->selected());
    EXPECT_GT(none->sizeHint().width(), narrow - 1);
    harness.click(harness.find(u"manageBadgesButton"_qs));
    // The settings open on top of the creator's work, which stays open with its draft.
    EXPECT_EQ(harness.windows().settingsShown, 1);
    EXPECT_TRUE(harness.model().search().creatorIsOpen());
}

TEST(CreatorStructure, WithoutALibraryOnlyTheBlockedStateShowsUntilOneIsChosen) {
    // Starts with no library chosen, the one condition under which the form gives way to the
    // blocked state.
    CreatorHarness harness({.library = false});
    EXPECT_TRUE(harness.find(u"creatorBlocked"_qs)->isVisible());
    EXPECT_FALSE(harness.overlay()->form()->isVisible());
    EXPECT_FALSE(harness.overlay()->footer()->isVisible());
    EXPECT_TRUE(harness.find(u"creatorHeader"_qs)->isVisible());
    EXPECT_GE(harness.find(u"creatorBlocked"_qs)->height(), 260);

    harness.click(harness.find(u"openSettingsButton"_qs));
    EXPECT_EQ(harness.windows().settingsShown, 1);
    EXPECT_TRUE(harness.model().search().creatorIsOpen());
    EXPECT_NE(harness.overlay(), nullptr);

    // Sets the folder the harness's chooser will answer with, so it has to come before
    // chooseImportRoot asks.
    harness.choosers().folder = harness.libraryFolder();
    harness.model().library().chooseImportRoot();
    harness.settle();
    // The creator that was blocked must open up by itself, without being closed and opened again.
    EXPECT_FALSE(harness.find(u"creatorBlocked"_qs)->isVisible());
    EXPECT_TRUE(harness.overlay()->form()->isVisible());
    EXPECT_EQ(harness.destination(), u"Commands/entry.md"_qs);
}

TEST(CreatorStructure, ATapOnTheScrimChangesNothing) {
    CreatorHarness harness({.inPanel = true});
    CreatorOverlay* overlay = harness.overlay();
    ASSERT_NE(overlay, nullptr);
    const qint64 focusTicks = harness.model().search().searchFocusTick();
    // Four pixels from the left edge at mid height is beside the card, so the click lands on the
    // scrim.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, overlay->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(harness.model().search().creatorIsOpen());
    // The same pointer shows that the overlay was neither closed nor replaced by a new one.
    EXPECT_EQ(harness.overlay(), overlay);
    // Closing the creator raises this count to give the search field the keyboard, so an unchanged
    // count rules that out.
    EXPECT_EQ(harness.model().search().searchFocusTick(), focusTicks);
}

// The card's shadow darkens the scrim just below it, except under pixelArt.
class CreatorShadow : public ::testing::TestWithParam<AppThemePreset> {};

TEST_P(CreatorShadow, FallsBelowTheCardExceptUnderPixelArt) {
    CreatorHarness harness({.theme = GetParam()});
    CreatorOverlay* overlay = harness.overlay();
    QImage picture(overlay->size(), QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so the alpha of a pixel tells how much scrim and shadow was
    // painted there.
    picture.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the picture
    // and hide the difference.
    overlay->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect card = overlay->card()->geometry();
    // A point 14 pixels under the middle of the card is compared with one at the far left, where
    // there is scrim but no shadow.
    const QColor shaded = picture.pixelColor(card.center().x(), card.bottom() + 14);
    const QColor bare = picture.pixelColor(3, overlay->height() / 2);
    // The shadow lies over the scrim and adds to its alpha. Without a shadow the two points must
    // match exactly.
    if (GetParam() == AppThemePreset::pixelArt)
        EXPECT_EQ(shaded, bare);
    else
        EXPECT_GT(shaded.alpha(), bare.alpha());
}

// Names each case after its theme. GoogleTest accepts just letters, digits and underscores here
// and needs every name to differ.
INSTANTIATE_TEST_SUITE_P(Themes, CreatorShadow, ::testing::ValuesIn(allAppThemePresets),
                         [](const ::testing::TestParamInfo<AppThemePreset>& preset) {
                             return rawValue(preset.param).toStdString();
                         });

// Paints the widget over the given colour, because a translucent fill has no contrast of its own
// until something lies under it. The window background is left out so that this colour shows
// through.
QImage pictureOf(QWidget* widget, const QColor& under) {
    QImage picture(widget->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(under);
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// The largest contrast any pixel of the picture has with the one at `reference`.
double widestContrast(const QImage& picture, const QPoint& reference) {
    const QColor base = picture.pixelColor(reference);
    // 1 is the lowest contrast there is, that of a colour with itself.
    double widest = 1;
    // Measured from a button's fill, the widest contrast is found in its label. The softened edges
    // of the letters score lower, so taking the largest value finds the strokes themselves.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            widest = std::max(widest, contrastRatio(picture.pixelColor(x, y), base));
    }
    return widest;
}

// What a user must see in every theme and scheme: where an empty field is, the path the entry will
// go to, and that Create cannot be pressed yet.
class CreatorLook : public ::testing::TestWithParam<std::pair<AppThemePreset, ColorScheme>> {};

TEST_P(CreatorLook, FieldsThePathAndADisabledCreateShowInEveryTheme) {
    const auto [preset, scheme] = GetParam();
    CreatorHarness harness({.theme = preset});
    // Set on the host and inherited by the creator, then settled so that the widgets have their
    // new colours before any is read.
    ThemeScope::attach(&harness.host())->setInheritedColorScheme(scheme);
    harness.settle();
    const ThemeContext theme = ThemeScope::context(harness.overlay());
    // A transparent colour laid over the backing leaves the backing itself, as the one plain
    // colour the contrasts below are measured against.
    const QColor surface = composited(Qt::transparent, textBacking(theme));

    // An empty field without the keyboard stands out by its fill or, where that is as light as the
    // surface, by its edge. Its rounded corner shows the surface.
    QWidget* box = harness.field(u"Description"_qs)->lineEdit()->parentWidget();
    const QImage field = pictureOf(box, surface);
    // The middle of the box shows its fill; the corner at 0, 0 shows the surface, and the middle
    // of the top row shows the edge.
    const QColor inside = field.pixelColor(box->width() / 2, box->height() / 2);
    EXPECT_GE(std::max(contrastRatio(inside, field.pixelColor(0, 0)),
                       contrastRatio(field.pixelColor(box->width() / 2, 0), inside)),
              1.2);

    // The planned path, in the footer's quietest colour, is still read.
    EXPECT_GE(contrastRatio(composited(harness.footer()->destinationLine()->shownColor(), textBacking(theme)),
                            surface),
              bodyTextContrast);

    // Disabled, Create stands out from the surface less than once it can be pressed (a quiet fill, not
    // the accent's), and its label still reads.
    Button* create = harness.createButton();
    // A fresh creator has no name, which is what keeps Create disabled here.
    ASSERT_FALSE(create->isEnabled());
    // Five pixels in at mid height lies on the fill, clear of the button's edge and of its label.
    const QPoint fill(5, create->height() / 2);
    // Has to be taken before the typing below, which enables the button and changes its look.
    const QImage disabled = pictureOf(create, surface);
    EXPECT_GE(widestContrast(disabled, fill), bodyTextContrast);
    harness.typeInto(harness.field(u"Name"_qs), u"List"_qs);
    harness.typeInto(harness.editor(u"Command"_qs), u"ls"_qs);
    // Stops here if the draft is not ready, since the second picture would then show the disabled
    // look again.
    ASSERT_TRUE(create->isEnabled());
    const QImage enabled = pictureOf(create, surface);
    EXPECT_GE(widestContrast(enabled, fill), bodyTextContrast);
    // Compares just the two fills, at the same point, so the label has no part in it.
    EXPECT_LT(contrastRatio(disabled.pixelColor(fill), surface),
              contrastRatio(enabled.pixelColor(fill), surface));
}

// Pairs each theme with light and dark, giving two cases per theme. A theme added to the list is
// covered without a change here.
std::vector<std::pair<AppThemePreset, ColorScheme>> everyThemeAndScheme() {
    std::vector<std::pair<AppThemePreset, ColorScheme>> cases;
    for (AppThemePreset preset : allAppThemePresets) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
            cases.emplace_back(preset, scheme);
    }
    return cases;
}

// Each theme appears twice, so the scheme is added to keep the names apart, as GoogleTest
// requires.
INSTANTIATE_TEST_SUITE_P(Themes, CreatorLook, ::testing::ValuesIn(everyThemeAndScheme()),
                         [](const ::testing::TestParamInfo<std::pair<AppThemePreset, ColorScheme>>& theme) {
                             return rawValue(theme.param.first).toStdString() +
                                    (theme.param.second == ColorScheme::dark ? "Dark" : "Light");
                         });

} // namespace
