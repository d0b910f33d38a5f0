/*
 * Lays the header's controls out in one row and shows the state that SearchPanelView pushes in
 * through the setters. The header makes no model calls: the panel connects the buttons' clicks and
 * fills the field. The progress bar lies outside the layout, so resizeEvent has to place it, and
 * the buttons hold a copy of the theme's control colour, so changeEvent has to hand it to them
 * again.
 */
#include "ui/panel/SearchHeader.h"

#include "core/appearance/PanelThemeColors.h"
#include "ui/badges/StatusPill.h"
#include "ui/kit/SymbolButton.h"
#include "ui/panel/SearchGlyph.h"
#include "ui/panel/SearchProgressBar.h"
#include "ui/panel/TokenizedSearchField.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QHBoxLayout>

namespace tavrine {

namespace {

const QSize buttonFrame(28, 28);

} // namespace

// The widgets made without a parent get one when the layout takes them in. The progress bar is in
// no layout, so it is given its parent here.
SearchHeader::SearchHeader(QWidget* parent)
    : QWidget(parent)
    , glyph_(new SearchGlyph)
    , field_(new TokenizedSearchField)
    , issues_(new StatusPill(u"exclamationmark.triangle.fill"_qs, {}, true))
    , rescan_(new SymbolButton(u"arrow.clockwise"_qs, 15, FontWeight::semibold, buttonFrame))
    , settings_(new SymbolButton(u"gearshape"_qs, 15, FontWeight::semibold, buttonFrame))
    , create_(new SymbolButton(u"plus"_qs, 16, FontWeight::bold, buttonFrame))
    , progress_(new SearchProgressBar(this)) {
    setObjectName(u"searchHeader"_qs);
    setFixedHeight(searchHeaderHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 0, 18, 0);
    layout->setSpacing(12);
    layout->addWidget(glyph_);
    layout->addWidget(field_, 1, Qt::AlignVCenter);
    layout->addWidget(issues_);
    layout->addWidget(rescan_);
    layout->addWidget(settings_);
    layout->addWidget(create_);

    issues_->setObjectName(u"issuesPill"_qs);
    issues_->hide();
    struct Button {
        SymbolButton* button;
        QString name;
        QString help;
    };
    for (const Button& entry : {Button{rescan_, u"rescanButton"_qs, tr("Re-import active directory")},
                                Button{settings_, u"settingsButton"_qs, tr("Settings")},
                                Button{create_, u"createButton"_qs, tr("Create entry")}}) {
        entry.button->setObjectName(entry.name);
        entry.button->setToolTip(entry.help);
        entry.button->setAccessibleName(entry.help);
        entry.button->setControlBackground(true);
    }
    // Stays hidden until setRescan reports that a rescan is available.
    rescan_->hide();
    applyTheme();
}

// A count of 0 hides the pill and leaves its old text in place; the next positive count replaces
// that text before the pill is shown again.
void SearchHeader::setIssueCount(qsizetype count) {
    if (count > 0)
        issues_->setStatus(u"exclamationmark.triangle.fill"_qs, QString::number(count), true);
    issues_->setVisible(count > 0);
}

void SearchHeader::setRescan(bool available, bool running) {
    rescan_->setVisible(available);
    rescan_->setEnabled(!running);
}

void SearchHeader::setSearching(bool searching) {
    progress_->setActive(searching);
}

void SearchHeader::resizeEvent(QResizeEvent* event) {
    // The bar overlaps the row's bottom edge instead of taking space from it: its top is the
    // header's height of 64 less barHeight.
    progress_->setGeometry(0, height() - SearchProgressBar::barHeight, width(), SearchProgressBar::barHeight);
    QWidget::resizeEvent(event);
}

void SearchHeader::applyTheme() {
    const ThemeContext theme = ThemeScope::context(this);
    const AppearanceColor control = panelThemeColors(theme.preset()).headerControl;
    for (SymbolButton* button : {rescan_, settings_, create_})
        button->setColor(control);
}

void SearchHeader::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
    QWidget::changeEvent(event);
}

} // namespace tavrine
