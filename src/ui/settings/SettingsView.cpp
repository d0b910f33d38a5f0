/*
 * Assembles the settings window's content and keeps it in step with the application model. The
 * constructor builds header, page picker, scrolled column and footer, connects the model's
 * signals, and then applies theme, font, status and page once by hand. After that every page
 * change runs through selectPage, whether it comes from the picker or from code, and state_
 * records the page, legal document or confirmation on show. Pages share one column and only the
 * chosen one is visible. A theme change is faded by laying a picture of the old window over the
 * new one.
 */
#include "ui/settings/SettingsView.h"
#include "ui/kit/CutByDesign.h"

#include "model/AppModel.h"
#include "ui/kit/Button.h"
#include "ui/kit/DialogDefaults.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/MenuPicker.h"
#include "ui/kit/ScrollBar.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/GeneralPage.h"
#include "ui/settings/LegalDocumentView.h"
#include "ui/settings/SettingsDivider.h"
#include "ui/settings/SettingsPagePicker.h"
#include "ui/settings/TavrineLogo.h"
#include "ui/theme/MotionSettings.h"
#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedPanelBackground.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavrine {

namespace {

// What stays in view round a focused control: its ring and a line of its neighbours.
constexpr int focusMargin = 24;

// A page comes in over this long, easing out.
constexpr int pageFadeMilliseconds = 140;
// The theme changes with a critically damped spring of this response.
const AppearanceAnimation themeChange = AppearanceAnimation::spring(0.24, 1.0);

// The picture of the window before a theme change, fading out over the new one.
class FadingSnapshot : public QWidget {
public:
    FadingSnapshot(const QPixmap& picture, QWidget* parent)
        : QWidget(parent)
        , picture_(picture) {
        // Clicks go through to the controls below while the picture fades.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Takes the parent's size once; the picture does not follow a resize during its short
        // life.
        setGeometry(parent->rect());
    }
    void setOpacity(qreal opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    qreal opacity_ = 1;
};

} // namespace

SettingsView::SettingsView(AppModel& model, PageFactory pluginsPage, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , pluginsPage_(std::move(pluginsPage))
    , scope_(ThemeScope::attach(this))
    , background_(new ThemedPanelBackground(true)) {
    setObjectName(u"settingsView"_qs);
    scope_->setAccentFromTheme(true);
    auto* rootLayout = new QVBoxLayout(this);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->addWidget(background_);

    auto* layout = new QVBoxLayout(background_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Creates title_ and status_, so it has to run before applyFont and before the status text is
    // set.
    layout->addWidget(buildHeader());

    QList<SettingsPage> shown{SettingsPage::general, SettingsPage::appearance};
    // An empty factory means no plugins segment at all. With a factory, the segment appears now,
    // but the page itself is made when it is first selected.
    if (pluginsPage_)
        shown.append(SettingsPage::plugins);
    picker_ = new SettingsPagePicker(shown);
    auto* pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(24, 0, 24, 16);
    pickerRow->addWidget(picker_);
    layout->addLayout(pickerRow);
    layout->addWidget(new SettingsDivider(0.45));

    scroll_ = new QScrollArea;
    scroll_->setObjectName(u"settingsScroll"_qs);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls on the page, never to the area around them; the area keeps the control
    // with the focus in view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = new QWidget;
    column_->setObjectName(u"settingsColumn"_qs);
    auto* columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(24, 24, 24, 24);
    columnLayout->setSpacing(18);
    scroll_->setWidget(column_);
    scroll_->setVerticalScrollBar(new ScrollBar(Qt::Vertical, scroll_));
    // The scroll area paints its widget's background; the theme's background shows through instead.
    column_->setAutoFillBackground(false);
    layout->addWidget(scroll_, 1);
    // Whatever moves the focus onto the page (Tab from the page picker, a control's own keys), the
    // control that takes it is scrolled into view with a little of what stands round it.
    // The column goes before the window does, and the focus moves as it goes.
    connect(qApp, &QApplication::focusChanged, this,
            [column = QPointer<QWidget>(column_), scroll = QPointer<QScrollArea>(scroll_)](QWidget*,
                                                                                           QWidget* now) {
                // focusChanged reports focus moves throughout the application, so widgets outside
                // the column, such as those in the header or a dialog, are left out here.
                if (now && column && scroll && column->isAncestorOf(now))
                    scroll->ensureWidgetVisible(now, 0, focusMargin);
            });

    // Pages go in before the footer and the stretch, because addPage uses the number of pages as
    // the position in the column.
    addPage(SettingsPage::general, new GeneralPage(model_, [this] { requestClearIndex(); }));
    addPage(SettingsPage::appearance, new AppearancePage(model_, state_));
    columnLayout->addWidget(buildFooter());
    columnLayout->addStretch(1);

    connect(picker_, &SettingsPagePicker::pageRequested, this, &SettingsView::selectPage);
    connect(&model_, &AppModel::statusTextChanged, this, [this] { status_->setText(model_.statusText()); });
    connect(&model_.appearance(), &AppearanceModel::themePresetChanged, this, [this] {
        const bool animate = isVisible() && !MotionSettings::reduceMotion();
        // The picture has to be taken before applyTheme, while the old look is still on screen. It
        // includes a snapshot that is still fading, so a quick second change starts from what the
        // user sees. A hidden window skips the cost.
        const QPixmap before = animate ? grab() : QPixmap();
        applyTheme();
        if (animate)
            crossFadeFrom(before);
    });
    connect(&model_.appearance(), &AppearanceModel::fontPresetChanged, this, &SettingsView::applyFont);
    // The connections above report later changes only, so the present values are applied once
    // here.
    applyTheme();
    applyFont();
    status_->setText(model_.statusText());
    // state_ already holds this page, so selectPage sees no change: it shows the page without a
    // fade or a scroll.
    selectPage(state_.selectedPage);

    // Ctrl+W and Escape close the window, as desktop windows do. Whatever holds the keyboard first
    // takes Escape: a sheet or dialog, a menu or popup, the shortcut recorder while it listens.
    for (const QList<QKeySequence>& keys : {QKeySequence::keyBindings(QKeySequence::Close),
                                            QList<QKeySequence>{QKeySequence(Qt::Key_Escape)}}) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        // The keys work wherever the focus is in this window, not only while the view itself has
        // it.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &SettingsView::closeWindow);
    }
}

void SettingsView::closeWindow() {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        MenuPicker::menuClosedByThisKey())
        return;
    // Closes the top-level window that holds the view, not just the view.
    window()->close();
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::buildHeader() {
    auto* header = new QWidget;
    header->setObjectName(u"settingsHeader"_qs);
    // Above the cards, on the window's bare background.
    ThemeScope::setBacking(header, Backing::sheet);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 22, 24, 14);
    row->setSpacing(14);
    row->addWidget(new TavrineLogo(48), 0, Qt::AlignVCenter);
    title_ = new QLabel(u"tavrine"_qs);
    title_->setObjectName(u"settingsTitle"_qs);
    title_->setTextFormat(Qt::PlainText);
    status_ = new TextLabel({}, {}, Fonts::subheadline(), AppearanceColor::system(SystemColor::secondary));
    status_->setObjectName(u"settingsHeaderStatus"_qs);
    setCutByDesign(status_);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(title_);
    titles->addWidget(status_);
    // The stretch gives the titles all the width beside the logo, which leaves a long status as
    // much room as there is.
    row->addLayout(titles, 1);
    return header;
}

QWidget* SettingsView::buildFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(u"settingsFooter"_qs);
    // Below the cards, on the window's bare background.
    ThemeScope::setBacking(footer, Backing::sheet);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(14);
    row->addStretch(1);
    for (LegalDocument document : {LegalDocument::privacyPolicy, LegalDocument::openSourceNotices}) {
        auto* button = new Button(Button::Style::borderless, title(document), symbol(document));
        button->setObjectName(u"legalButton:"_qs + rawValue(document));
        button->setTint(AppearanceColor::system(SystemColor::secondary));
        // The document is captured by value, since the loop variable is gone by the time of a
        // click.
        connect(button, &QAbstractButton::clicked, this,
                [this, document] { presentLegalDocument(document); });
        row->addWidget(button);
    }
    return footer;
}

void SettingsView::addPage(SettingsPage page, QWidget* content) {
    content->setObjectName(u"settingsPage:"_qs + rawValue(page));
    // Hidden until selectPage shows it, so that adding a page never puts two on screen.
    content->setVisible(false);
    auto* layout = static_cast<QVBoxLayout*>(column_->layout());
    // The count before this page is added is its position: general takes 0, appearance 1, and
    // plugins, added later, 2, which is still ahead of the footer. Anything else inserted above
    // the pages would break this.
    layout->insertWidget(int(pages_.size()), content);
    pages_[page] = content;
    pageOrder_.append(page);
}

// Null for a page not built yet, so the plugins page can be listed by pages() and still give null
// here until it is first selected.
QWidget* SettingsView::page(SettingsPage page) const {
    const auto found = pages_.find(page);
    return found == pages_.end() ? nullptr : found->second;
}

QList<SettingsPage> SettingsView::pages() const {
    QList<SettingsPage> all;
    for (SettingsPageSegment* segment : picker_->segments())
        all.append(segment->page());
    return all;
}

void SettingsView::selectPage(SettingsPage page) {
    // A page that the picker does not offer is ignored and the current one stays, which also keeps
    // pluginsPage_ from being called while it is empty.
    if (!picker_->segment(page))
        return;
    if (page == SettingsPage::plugins && !pages_.count(page))
        addPage(page, pluginsPage_());
    // Compared before state_ is overwritten; the scroll reset and the fade both depend on it.
    const bool changed = state_.selectedPage != page;
    state_.selectedPage = page;
    picker_->setSelectedPage(page);
    // The other pages are hidden before the chosen one is shown, so the column never has to make
    // room for two.
    for (const auto& [each, widget] : pages_) {
        if (each != page)
            widget->setVisible(false);
    }
    QWidget* shown = pages_.at(page);
    shown->setVisible(true);
    // A new page starts at its top, while selecting the current page again keeps the reader's
    // place.
    if (changed)
        scroll_->verticalScrollBar()->setValue(0);
    if (!changed || !isVisible() || MotionSettings::reduceMotion())
        return;
    auto* effect = new QGraphicsOpacityEffect(shown);
    // The widget owns its effect and deletes the one it had. As the animation is a child of the
    // effect, returning to a page in mid-fade ends the old fade, and its finished handler cannot
    // remove the new effect.
    shown->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(pageFadeMilliseconds);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // The effect draws the page offscreen; it goes once the page is in.
    connect(fade, &QPropertyAnimation::finished, shown, [shown] { shown->setGraphicsEffect(nullptr); });
    fade->start();
}

void SettingsView::presentLegalDocument(LegalDocument document) {
    // One legal sheet at a time: an open one is rejected first. state_ is set only after that,
    // because the old sheet's finished handler clears it.
    if (legalSheet_)
        legalSheet_->reject();
    state_.legalDocument = document;
    Sheet* sheet = Sheet::present(this, new LegalDocumentView(document), u"legalSheet"_qs);
    sheet->setWindowTitle(title(document));
    legalSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        // A sheet that finishes after a newer one has taken its place must not clear the newer
        // one's state.
        if (legalSheet_ == sheet) {
            state_.legalDocument.reset();
            legalSheet_ = nullptr;
        }
    });
}

void SettingsView::requestClearIndex() {
    // A second request while the question is open does nothing, so dialogs do not pile up.
    if (clearDialog_)
        return;
    state_.showClearIndexConfirmation = true;
    auto* dialog = new QMessageBox(this);
    dialog->setObjectName(u"clearIndexDialog"_qs);
    dialog->setWindowTitle(u"tavrine"_qs);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(u"Clear the search index?"_qs);
    dialog->setInformativeText(
        u"Removes all indexed items from tavrine. Your Markdown files are not changed."_qs);
    QPushButton* clear = dialog->addButton(u"Clear Index"_qs, QMessageBox::DestructiveRole);
    clear->setObjectName(u"confirmClearIndex"_qs);
    QPushButton* cancel = dialog->addButton(u"Cancel"_qs, QMessageBox::RejectRole);
    cancel->setObjectName(u"cancelClearIndex"_qs);
    // Enter and Escape both land on Cancel, so clearing takes a deliberate choice.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    keepDefaultButton(dialog);
    // Tied to this button rather than to the dialog's result, so closing the dialog in another way
    // leaves the index alone.
    connect(clear, &QAbstractButton::clicked, this, [this] { model_.library().clearIndex(false); });
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        state_.showClearIndexConfirmation = false;
        clearDialog_ = nullptr;
        // The dialog is still emitting its signal here, so it is deleted later, from the event
        // loop.
        dialog->deleteLater();
    });
    clearDialog_ = dialog;
    // open() returns at once instead of waiting for an answer; the connections above have to be in
    // place before it.
    dialog->open();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Another program may have changed the autostart entry while the window was closed.
    model_.shell().refreshLaunchAtLogin();
}

void SettingsView::applyTheme() {
    scope_->setPreset(model_.appearance().themePreset());
}

void SettingsView::applyFont() {
    setFont(Fonts::preset(model_.appearance().fontPreset(), 13, FontWeight::regular));
    // The title keeps its own size, 28 against the view's 13, so the font set on the view does not
    // reach it and each preset change has to set both.
    title_->setFont(Fonts::preset(model_.appearance().fontPreset(), 28, FontWeight::bold));
}

void SettingsView::crossFadeFrom(const QPixmap& before) {
    auto* snapshot = new FadingSnapshot(before, this);
    snapshot->show();
    // Raised above its siblings, or the new look would show at once.
    snapshot->raise();
    auto* fade = new ThemeAnimation(snapshot);
    fade->setCurve(themeChange);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QVariantAnimation::valueChanged, snapshot,
            [snapshot](const QVariant& value) { snapshot->setOpacity(value.toReal()); });
    // At zero opacity the snapshot is invisible but still a child of the view, so it is removed
    // when the fade ends.
    connect(fade, &QVariantAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
}

} // namespace tavrine
