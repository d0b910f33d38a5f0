/*
 * Builds the General page's three panels and keeps them in step with the model. The constructor
 * makes the widgets through the three section builders, connects the model's change signals and
 * then fills the page once. Button clicks go to the model or to the confirmation callback, and the
 * page changes when the model's signals come back. refresh() sets counts, texts and enabled states
 * on each such signal, while refreshIssues() rebuilds the issue rows when the import summary
 * changes. Both dereference the widget members without a null check, so the builders must have run
 * before either is called.
 */
#include "ui/settings/GeneralPage.h"

#include "model/AppModel.h"
#include "model/CountedNoun.h"
#include "ui/badges/CapsuleLabel.h"
#include "ui/kit/Button.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/MetricPill.h"
#include "ui/kit/ScrollBar.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/IssueRow.h"
#include "ui/settings/LibraryButton.h"
#include "ui/settings/SettingsDivider.h"
#include "ui/settings/SettingsPanel.h"
#include "ui/settings/ShortcutRecorder.h"
#include "ui/settings/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavrine {
namespace {

// The issue list scrolls beyond this height.
constexpr int issueListMaxHeight = 132;

// Fixes the capsule's look, so that refresh() has to supply nothing but the text. This show(text)
// hides QWidget's show() without arguments when called through this type.
class DescriptionCapsule : public CapsuleLabel {
public:
    DescriptionCapsule() { setObjectName(u"shortcutDescription"_qs); }
    void show(const QString& text) {
        CapsuleLabelStyle style;
        style.font = Fonts::system(18, FontWeight::semibold, FontDesign::rounded);
        style.padding = QMarginsF(12, 7, 12, 7);
        style.foreground = AppearanceColor::system(SystemColor::secondary);
        style.fill = AppearanceColor::system(SystemColor::primary, 0.08);
        setContent({}, text, style);
    }
};

// Shared by the issues pill and the status line, so both turn orange and back together.
AppearanceColor attention(bool issues) {
    return AppearanceColor::system(issues ? SystemColor::orange : SystemColor::secondary);
}

} // namespace

// The model is held by reference and must outlive the page. confirmClearIndex may be empty; the
// click handler tests it before the call.
GeneralPage::GeneralPage(AppModel& model, std::function<void()> confirmClearIndex, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , confirmClearIndex_(std::move(confirmClearIndex)) {
    auto* layout = settingsColumn(this, 18);
    layout->addWidget(new SettingsPanel(u"Library"_qs, u"books.vertical"_qs, librarySection()));
    layout->addWidget(new SettingsPanel(u"Shortcut"_qs, u"keyboard"_qs, shortcutSection()));
    // Kept in a member, unlike the other two panels, because refresh() swaps its symbol when
    // issues come or go.
    indexPanel_ = new SettingsPanel(u"Index"_qs, u"checkmark.circle"_qs, indexSection());
    layout->addWidget(indexPanel_);

    const LibraryModel* library = &model_.library();
    // A braced list needs one pointer type, so it can hold only signals of the same class and
    // signature. That is why the signals of the other model objects are connected apart from
    // these.
    for (auto signal : {&LibraryModel::importRootURLChanged, &LibraryModel::itemCountChanged,
                        &LibraryModel::importSummaryChanged, &LibraryModel::isRescanningChanged,
                        &LibraryModel::isClearingIndexChanged})
        connect(library, signal, this, &GeneralPage::refresh);
    connect(&model_, &AppModel::statusTextChanged, this, &GeneralPage::refresh);
    connect(&model_.search(), &SearchSession::lastSearchDurationMillisecondsChanged, this,
            &GeneralPage::refresh);
    for (auto signal : {&ShellSettings::shortcutDescriptionChanged, &ShellSettings::launchAtLoginChanged})
        connect(&model_.shell(), signal, this, &GeneralPage::refresh);
    // This signal also runs refresh(), connected above, so the counts are set before the rows. The
    // other signals leave the rows alone, which spares deleting and making them again for a new
    // status text or search time.
    connect(&model_.library(), &LibraryModel::importSummaryChanged, this, &GeneralPage::refreshIssues);
    // The signals report later changes only, so the present state is fetched here.
    refresh();
    refreshIssues();
}

QWidget* GeneralPage::librarySection() {
    auto* section = new QWidget;
    auto* layout = settingsColumn(section, 14);
    library_ = new LibraryButton;
    connect(library_, &QAbstractButton::clicked, &model_.library(), &LibraryModel::chooseImportRoot);
    layout->addWidget(library_);

    items_ = new MetricPill(u"tray.full"_qs, u"items"_qs);
    items_->setObjectName(u"itemsPill"_qs);
    issues_ = new MetricPill(u"exclamationmark.triangle"_qs, u"issues"_qs);
    issues_->setObjectName(u"issuesPill"_qs);
    rescan_ = new Button(Button::Style::standard, u"Rescan Library"_qs, u"arrow.clockwise"_qs);
    rescan_->setObjectName(u"rescanLibraryButton"_qs);
    // A lambda, since rescan() needs a reason that the clicked signal does not carry.
    connect(rescan_, &QAbstractButton::clicked, this,
            [this] { model_.library().rescan(LibraryRescanReason::manual()); });
    auto* metrics = new QHBoxLayout;
    metrics->setSpacing(10);
    metrics->addWidget(items_);
    metrics->addWidget(issues_);
    // Takes the free width, which keeps the pills on the left and the rescan button at the right
    // edge.
    metrics->addStretch(1);
    metrics->addWidget(rescan_);
    layout->addLayout(metrics);
    return section;
}

QWidget* GeneralPage::shortcutSection() {
    auto* section = new QWidget;
    auto* layout = settingsColumn(section, 14);
    auto* heading = new TextLabel({}, u"Global shortcut to open search"_qs, Fonts::subheadline(),
                                  AppearanceColor::system(SystemColor::secondary));
    heading->setWrapping(true);
    layout->addWidget(heading);

    auto* title = new QLabel(u"Search"_qs);
    title->setTextFormat(Qt::PlainText);
    recorder_ = new ShortcutRecorder(model_.shell());
    // The text has no mnemonic, so the buddy gives no shortcut key; it ties the label to the
    // recorder for assistive tools.
    title->setBuddy(recorder_);
    description_ = new DescriptionCapsule;
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* recorderRow = new QHBoxLayout;
    recorderRow->setSpacing(8);
    recorderRow->addWidget(title);
    recorderRow->addWidget(recorder_);
    row->addLayout(recorderRow);
    row->addStretch(1);
    row->addWidget(description_, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    recorderHint_ = new TextLabel({}, {}, Fonts::caption(), AppearanceColor::system(SystemColor::orange));
    recorderHint_->setObjectName(u"shortcutHint"_qs);
    recorderHint_->setWrapping(true);
    recorderHint_->setLegible(true);
    recorderHint_->setVisible(false);
    // This handler alone decides whether the hint shows: an empty hint takes the line out of the
    // layout. refresh() does not touch it.
    connect(recorder_, &ShortcutRecorder::hintChanged, this, [this](const QString& hint) {
        recorderHint_->setText(hint);
        recorderHint_->setVisible(!hint.isEmpty());
    });
    layout->addWidget(recorderHint_);

    layout->addWidget(new SettingsDivider(0.65));
    launchAtLogin_ = new ToggleSwitch(u"Launch at login"_qs);
    launchAtLogin_->setObjectName(u"launchAtLoginSwitch"_qs);
    // The request goes to the shell settings. The switch is set from their value in refresh(), so
    // it follows what the model holds.
    connect(launchAtLogin_, &ToggleSwitch::toggleRequested, &model_.shell(),
            &ShellSettings::setLaunchAtLogin);
    layout->addWidget(launchAtLogin_);
    return section;
}

QWidget* GeneralPage::indexSection() {
    auto* section = new QWidget;
    auto* layout = settingsColumn(section, 12);
    status_ = new TextLabel({}, {}, Fonts::subheadline(), AppearanceColor::system(SystemColor::primary));
    status_->setObjectName(u"indexStatus"_qs);
    status_->setWrapping(true);
    layout->addWidget(status_);

    auto* engine = new TextLabel(u"bolt.fill"_qs, u"Native field index"_qs, Fonts::caption(),
                                 AppearanceColor::system(SystemColor::secondary));
    // Holds the label at its size hint, leaving the spare width to the stretch further along the
    // row.
    engine->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    lastSearch_ = new MetricPill(u"timer"_qs, u"ms"_qs);
    lastSearch_->setObjectName(u"lastSearchPill"_qs);
    clearIndex_ = new Button(Button::Style::tinted, u"Clear Index"_qs);
    clearIndex_->setObjectName(u"clearIndexButton"_qs);
    clearIndex_->setTint(AppearanceColor::system(SystemColor::red));
    // Nothing is cleared here: the callback decides what follows the click. The Clear and Rescan
    // button below calls the model directly, without this callback.
    connect(clearIndex_, &QAbstractButton::clicked, this, [this] {
        if (confirmClearIndex_)
            confirmClearIndex_();
    });
    clearAndRescan_ = new Button(Button::Style::standard, u"Clear and Rescan"_qs);
    clearAndRescan_->setObjectName(u"clearAndRescanButton"_qs);
    clearAndRescan_->setToolTip(u"Clear the index and immediately re-import the active directory"_qs);
    connect(clearAndRescan_, &QAbstractButton::clicked, this, [this] { model_.library().clearIndex(true); });
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(engine);
    row->addWidget(lastSearch_);
    row->addStretch(1);
    row->addWidget(clearIndex_);
    row->addWidget(clearAndRescan_);
    layout->addLayout(row);

    issueList_ = new QScrollArea;
    issueList_->setObjectName(u"issueList"_qs);
    // Lets the rows take the viewport's width, so long messages wrap to it; there is no horizontal
    // bar to reach anything wider.
    issueList_->setWidgetResizable(true);
    issueList_->setFrameShape(QFrame::NoFrame);
    issueList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    issueList_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    issueList_->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget;
    issueRows_ = new QVBoxLayout(rows);
    issueRows_->setContentsMargins(0, 2, 0, 0);
    issueRows_->setSpacing(8);
    // The rows' layout is already in place, as QScrollArea expects of a widget handed to it.
    issueList_->setWidget(rows);
    issueList_->setVerticalScrollBar(new ScrollBar(Qt::Vertical, issueList_));
    // Must come after setWidget(), which turns the background fill on. Earlier, it would be undone
    // and the rows would cover the panel with a plain fill.
    rows->setAutoFillBackground(false);
    layout->addWidget(issueList_);
    return section;
}

// Reads every value afresh instead of asking which signal came, so it can be called at any time
// and repeated without harm.
void GeneralPage::refresh() {
    const bool chosen = model_.library().importRootURL().has_value();
    const bool issues = !model_.library().importSummary().issues.empty();
    const bool busy = model_.library().isRescanning() || model_.library().isClearingIndex();
    library_->setLibrary(model_.library().importRootURL());
    const std::int64_t itemCount = model_.library().itemCount();
    items_->setCount(itemCount, nounFor(itemCount, u"item"_qs, u"items"_qs));
    const auto issueCount = std::int64_t(model_.library().importSummary().issues.size());
    issues_->setCount(issueCount, nounFor(issueCount, u"issue"_qs, u"issues"_qs));
    issues_->setColor(attention(issues));
    rescan_->setText(model_.library().isRescanning() ? u"Indexing"_qs : u"Rescan Library"_qs);
    // Needs a chosen library and no rescan under way. Clearing the index does not disable this
    // button.
    rescan_->setEnabled(chosen && !model_.library().isRescanning());
    // "Indexing" and "Rescan Library" differ in width, so the layout has to ask for the size
    // again.
    rescan_->updateGeometry();

    // The cast is unchecked and holds because shortcutSection() stores a DescriptionCapsule in
    // this member. Any other type there would break it.
    static_cast<DescriptionCapsule*>(description_)->show(model_.shell().shortcutDescription());
    // The recorder was given the shell settings when made, so it gets no value here, just a
    // repaint.
    recorder_->update();
    launchAtLogin_->setOn(model_.shell().launchAtLogin());

    status_->setText(model_.statusText());
    status_->setColor(attention(issues));
    // Grey reads on every theme; the warning tint may fade.
    status_->setLegible(issues);
    // A duration of 12.34 shows as 12.3. Without a duration the old text stays in the pill, which
    // the next step hides.
    if (const std::optional<double> ms = model_.search().lastSearchDurationMilliseconds())
        lastSearch_->setValue(QString::asprintf("%.1f", *ms));
    lastSearch_->setVisible(model_.search().lastSearchDurationMilliseconds().has_value());
    // While the index is being emptied the clear buttons show it and take no second press.
    clearIndex_->setEnabled(model_.library().itemCount() > 0 && !model_.library().isClearingIndex());
    clearIndex_->setBusy(model_.library().isClearingIndex());
    clearAndRescan_->setVisible(chosen);
    // Stricter than Clear Index: with 40 items and a rescan running, Clear Index stays enabled and
    // this button does not.
    clearAndRescan_->setEnabled(model_.library().itemCount() > 0 && !busy);
    indexPanel_->setSystemImage(issues ? u"exclamationmark.triangle"_qs : u"checkmark.circle"_qs);
}

// Replaces all rows, then measures them and fixes the list's height. The order matters, as the
// height comes from the new rows.
void GeneralPage::refreshIssues() {
    // takeAt() hands over the item but deletes nothing, so the widget and its item both go here.
    // The stretch from the last run is an item without a widget, and deleting its null pointer
    // does nothing. At the end takeAt() returns null.
    while (QLayoutItem* item = issueRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<ImportIssue>& issues = model_.library().importSummary().issues;
    for (const ImportIssue& issue : issues) {
        auto* row = new IssueRow(issue);
        issueRows_->addWidget(row);
        // A row added to a shown list stays hidden until the event loop's next turn, and the list
        // below would be measured (and fixed) without it: shown now, it counts.
        row->show();
    }
    // Keeps the rows at the top if the list is taller than they are. The loop above removed the
    // previous stretch, so one is added on each run.
    issueRows_->addStretch(1);
    issueList_->setVisible(!issues.empty());
    // As tall as the rows, up to the limit; beyond it the list scrolls.
    issueRows_->parentWidget()->adjustSize();
    // Rows 90 high give a list of 90; rows 300 high give 132 and a scroll bar.
    const int wanted = issueRows_->parentWidget()->sizeHint().height();
    issueList_->setFixedHeight(std::min(wanted, issueListMaxHeight));
}

} // namespace tavrine
