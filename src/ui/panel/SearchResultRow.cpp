/*
 * Draws one search result and reports clicks on it through two callbacks. setResult compares the
 * new result, badge revision and font with what the row holds, then refills the title line,
 * preview and metadata from result_ and highlight_, so both are stored before the show methods
 * run. Preview views are built at first need and afterwards only refilled, shown or hidden.
 * Selection and hover change nothing but the painting. A theme change comes in through event,
 * which redoes the preview and the location's colour.
 */
#include "ui/panel/SearchResultRow.h"
#include "ui/kit/CutByDesign.h"

#include "core/appearance/PanelThemeColors.h"
#include "ui/badges/BadgeStack.h"
#include "ui/badges/BugIDBadge.h"
#include "ui/badges/InlineBadge.h"
#include "ui/badges/ScriptLanguagePill.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/panel/HeldLayout.h"
#include "ui/panel/RowPreviews.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/text/HighlightedText.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/SurfaceCache.h"
#include "ui/theme/ThemeAnimation.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedSearchRowBackground.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tavrine {

namespace {

// The accent over a row: 0.11 when selected, 0.045 under the pointer; its outline when selected.
constexpr qreal selectedFill = 0.11;
// Scaled by hoverAmount_ while the tint animates: halfway, at 0.5, it is 0.0225.
constexpr qreal hoveredFill = 0.045;
constexpr qreal selectedBorderOpacity = 0.62;
constexpr qreal selectedBorderWidth = 1.2;
const AppearanceAnimation hoverCurve = AppearanceAnimation::easeOut(0.1);

AppearanceColor metadataColor() {
    return AppearanceColor::system(SystemColor::secondary, 0.82);
}

} // namespace

SearchResultRow::SearchResultRow(QWidget* parent)
    : QWidget(parent)
    , badges_(new BadgeStack(TavrineItem{}, TypeBadgeDefaults::builtIn(), AppFontPreset::systemRounded))
    , title_(new HighlightedText)
    , bugID_(new BugIDBadge({}, true))
    , variantsBadge_(new InlineBadge({}))
    , languagePill_(new ScriptLanguagePill({}, true))
    , previewLayout_(nullptr)
    , previewBox_(new QWidget)
    , location_(new TextLabel)
    , tags_(new HighlightedText)
    , more_(new SymbolButton(u"info.circle"_qs, 13, FontWeight::semibold, QSize(26, 26)))
    , hoverAnimation_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::NoFocus);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(11, 10, 11, 10);
    layout->setSpacing(11);

    auto* badgeColumn = new QVBoxLayout;
    badgeColumn->setContentsMargins(0, 1, 0, 0);
    badgeColumn->addWidget(badges_);
    badgeColumn->addStretch();
    layout->addLayout(badgeColumn);

    auto* content = new QVBoxLayout;
    content->setSpacing(8);
    titleLine_ = new QHBoxLayout;
    titleLine_->setSpacing(8);
    titleLine_->addWidget(bugID_);
    titleLine_->addWidget(title_, 0);
    titleLine_->addWidget(variantsBadge_);
    titleLine_->addWidget(languagePill_);
    // This stretch, not the name, takes the spare width, so the badges after the name stay next to
    // it.
    titleLine_->addStretch(1);
    content->addLayout(titleLine_);

    previewLayout_ = new QVBoxLayout(previewBox_);
    previewLayout_->setContentsMargins(0, 0, 0, 0);
    previewLayout_->setSpacing(6);
    content->addWidget(previewBox_);

    auto* metadata = new QHBoxLayout;
    metadata->setSpacing(6);
    metadata->addWidget(location_);
    metadata->addWidget(tags_, 1);
    content->addLayout(metadata);
    layout->addLayout(content, 1);

    layout->addWidget(more_, 0, Qt::AlignTop);

    title_->setForeground(AppearanceColor::system(SystemColor::primary));
    // The metadata line keeps to one line.
    setCutByDesign(location_);
    location_->setFont(Fonts::caption2());
    tags_->setFont(Fonts::caption2());
    tags_->setForeground(metadataColor());
    more_->setObjectName(u"moreButton"_qs);
    more_->setToolTip(tr("More"));
    more_->setAccessibleName(tr("More"));
    more_->setColor(AppearanceColor::system(SystemColor::secondary));
    // The button takes its own presses, so a click on it reaches open once and not a second time
    // through mouseReleaseEvent.
    connect(more_, &QAbstractButton::clicked, this, &SearchResultRow::open);

    hoverAnimation_->setDuration(animationDurationMs(hoverCurve));
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverAmount_ = value.toReal();
        update();
    });
}

SearchResultRow::~SearchResultRow() = default;

// Clicks read actions_ when they happen, so new actions also apply to preview views that are
// already filled.
void SearchResultRow::setActions(ResultRowActions actions) {
    actions_ = std::move(actions);
}

void SearchResultRow::setResult(const SearchResult& result, const TypeBadgeDefaults& badgeDefaults,
                                AppFontPreset fontPreset) {
    const bool itemChanged = result.item != result_.item || result.id != result_.id;
    const bool badgesStale = itemChanged || badgeRevision_ != badgeDefaults.revision;
    // badgeRevision_ is empty until the first call ends, so that call counts badges and font as
    // changed and fills the row even when the arguments equal the defaults.
    const bool fontChanged = fontPreset != fontPreset_ || !badgeRevision_;
    // When the same entry comes back with other matches, result differs while item and id do not:
    // the texts are marked again and the badges are left alone.
    if (!itemChanged && result == result_ && !badgesStale && !fontChanged)
        return;
    result_ = result;
    const HeldLayout held(layout());
    highlight_ = SearchHighlight(result_.matches);
    setObjectName(u"resultRow:"_qs + result_.id);
    setAccessibleName(result_.item.name);
    if (badgesStale) {
        if (itemChanged)
            badges_->setItem(result_.item);
        if (badgeRevision_ != badgeDefaults.revision)
            badges_->setBadgeDefaults(badgeDefaults);
    }
    if (fontChanged) {
        fontPreset_ = fontPreset;
        badges_->setFontPreset(fontPreset);
        title_->setFont(Fonts::preset(fontPreset, 15, FontWeight::semibold));
    }
    // Stored only now, because the tests above compare against the old revision.
    badgeRevision_ = badgeDefaults.revision;
    showTitle();
    showPreview();
    showMetadata();
}

void SearchResultRow::showTitle() {
    const ResultTitleExtras extras = resultTitleExtras(result_.item);
    // An absent extra leaves the old text in its badge and hides the badge; the next result that
    // has one overwrites the text.
    if (extras.bugID)
        bugID_->setBugID(*extras.bugID);
    bugID_->setVisible(bool(extras.bugID));
    fitBugID();
    title_->setText(result_.item.name, highlight_);
    if (extras.variantsBadge)
        variantsBadge_->setText(*extras.variantsBadge);
    variantsBadge_->setVisible(bool(extras.variantsBadge));
    if (extras.scriptLanguage)
        languagePill_->setLanguage(*extras.scriptLanguage);
    languagePill_->setVisible(bool(extras.scriptLanguage));
}

void SearchResultRow::fitBugID() {
    // The line has no width before the first layout pass; then, or with no ID to show, an earlier
    // limit is lifted.
    const int available = titleLine_->geometry().width();
    // isHidden asks for the badge's own flag, which holds even while the row itself is not on
    // screen; isVisible would be false there.
    if (bugID_->isHidden() || available <= 0) {
        bugID_->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    bugID_->setMaximumWidth(int(bugIDBadgeWidth(available, titleLine_->spacing(), bugID_->sizeHint().width(),
                                                title_->sizeHint().width())));
}

void SearchResultRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout has placed the title line at the new width.
    fitBugID();
}

// Picks at most one main view by kind, adds the matched field's view when there is one, and hides
// the others. It reads the stored result and the current theme, so event can call it again after a
// theme change.
void SearchResultRow::showPreview() {
    preview_ = rowPreview(result_);
    const ThemeContext theme = ThemeScope::context(this);
    const AppearanceColor textColor = panelThemeColors(theme.preset()).previewText;
    // The views a kind does not use are hidden, not destroyed: the next result may need them.
    auto primary = [this](auto*& view) {
        if (!view) {
            view = new std::remove_reference_t<decltype(*view)>(previewBox_);
            previewLayout_->insertWidget(0, view);
        }
        return view;
    };
    auto matched = [this] {
        if (!matched_) {
            matched_ = new MatchedFieldPreview(previewBox_);
            previewLayout_->addWidget(matched_);
        }
        return matched_;
    };
    QWidget* shown = nullptr;
    switch (preview_.kind) {
    case RowPreviewKind::none:
        break;
    case RowPreviewKind::commandLine: {
        // Built apart from primary because its constructor takes an extra argument.
        CommandLineCapsule* capsule = capsule_ ? capsule_ : [&] {
            capsule_ = new CommandLineCapsule(true, previewBox_);
            previewLayout_->insertWidget(0, capsule_);
            return capsule_;
        }();
        // The callback keeps its own copy of the text, as preview_ is replaced with the next
        // result.
        capsule->setCommand(preview_.text, highlight_, [this, text = preview_.text] { copy(text); });
        shown = capsule;
        break;
    }
    case RowPreviewKind::commandGroup:
        primary(group_)->setVariants(preview_.variants, highlight_,
                                     [this](const QString& text) { copy(text); });
        shown = group_;
        break;
    case RowPreviewKind::groupDescription:
    case RowPreviewKind::scriptDescription:
    case RowPreviewKind::noteText: {
        // An entry without the text would show an empty box of the text's least height.
        if (preview_.text.trimmed().isEmpty())
            break;
        SelectableText* text = primary(description_);
        const bool regular = preview_.kind == RowPreviewKind::groupDescription;
        text->setTextFont(Fonts::system(13, regular ? FontWeight::regular : FontWeight::medium));
        text->setTextColor(textColor);
        text->setMaxHeight(preview_.kind == RowPreviewKind::noteText ? 48 : 40);
        text->setText(preview_.text, highlight_);
        shown = text;
        break;
    }
    case RowPreviewKind::bug:
        primary(bug_)->setPreview(preview_.bug.value_or(BugPreview{}), highlight_, textColor);
        shown = bug_;
        break;
    // No main view: such a row shows only the matched field, if there is one.
    case RowPreviewKind::noteMatch:
        break;
    }
    // Runs for every kind, so a view left over from the previous result goes away; views not yet
    // built are null and skipped.
    for (QWidget* view : {static_cast<QWidget*>(capsule_), static_cast<QWidget*>(group_),
                          static_cast<QWidget*>(description_), static_cast<QWidget*>(bug_)}) {
        if (view)
            view->setVisible(view == shown);
    }
    if (preview_.matchedField) {
        matched()->setMatch(*preview_.matchedField, highlight_, textColor);
        matched_->show();
    } else if (matched_) {
        matched_->hide();
    }
    const bool tight = preview_.kind == RowPreviewKind::scriptDescription ||
                       preview_.kind == RowPreviewKind::noteText ||
                       preview_.kind == RowPreviewKind::noteMatch;
    previewLayout_->setSpacing(tight ? 5 : 6);
    // With nothing to show the whole box is hidden, and the layout then drops its spacing too, so
    // the metadata line moves up under the title.
    previewBox_->setVisible(shown || preview_.matchedField);
}

void SearchResultRow::showMetadata() {
    const RowMetadata metadata = rowMetadata(result_.item);
    location_->setContent(metadata.locationSymbol, metadata.location);
    if (metadata.tagLine)
        tags_->setText(*metadata.tagLine, highlight_);
    tags_->setVisible(bool(metadata.tagLine));
}

void SearchResultRow::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void SearchResultRow::setHovering(bool hovering) {
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    hoverAnimation_->stop();
    hoverAnimation_->setDuration(animationDurationMs(hoverCurve));
    // Starts from the tint as it stands, so a pointer leaving at 0.6 fades from 0.6 down to 0.
    hoverAnimation_->setStartValue(hoverAmount_);
    hoverAnimation_->setEndValue(hovering ? 1.0 : 0.0);
    if (hoverAnimation_->duration() == 0) {
        hoverAmount_ = hovering ? 1 : 0;
        update();
    } else {
        hoverAnimation_->start();
    }
}

void SearchResultRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = rect();
    const qreal radius = theme.tokens.rowCornerRadius;
    // Selection goes in as the state number, 0 or 1, which keeps the two looks apart; the accent
    // fill and the outline are part of the surface itself.
    paintCachedSurface(
        painter, bounds, u"row", theme, selected_ ? 1 : 0,
        [&](QPainter& surface, const QRectF& area) {
            paintSearchRowBackground(surface, area, theme);
            if (selected_) {
                const QColor accent = theme.color(theme.tokens.accent);
                fillRoundedRect(surface, area, radius, withOpacity(accent, selectedFill));
                strokeRoundedRect(surface, area, radius, withOpacity(accent, selectedBorderOpacity),
                                  StrokeStyle::inner(selectedBorderWidth));
            }
        },
        searchRowBackgroundCap(theme));
    // The pointer's tint comes and goes with an animation: it is drawn over the kept surface.
    if (!selected_ && hoverAmount_ > 0)
        fillRoundedRect(painter, bounds, radius,
                        withOpacity(theme.color(theme.tokens.accent), hoveredFill * hoverAmount_));
}

void SearchResultRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void SearchResultRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void SearchResultRow::mousePressEvent(QMouseEvent* event) {
    // Only a left press is kept; other buttons are ignored and pass to the parent widget. A second
    // button pressed during a left press also clears pressed_, which cancels the click.
    pressed_ = event->button() == Qt::LeftButton;
    event->setAccepted(pressed_);
}

void SearchResultRow::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs both press and release of the left button on the row: dragging off before
    // letting go opens nothing.
    const bool clicked =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // Cleared on every release and before open, so the callback starts with the press already
    // over.
    pressed_ = false;
    if (clicked)
        open();
}

// Colours computed from the theme must be set again here. Polish arrives before the first show and
// gives the location label its first colour; a palette change repeats it.
bool SearchResultRow::event(QEvent* event) {
    // A new theme may change the preview's text colour.
    if (event->type() == QEvent::PaletteChange && !result_.id.isEmpty())
        showPreview();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::Polish) {
        const ThemeContext theme = ThemeScope::context(this);
        location_->setColor(toAppearanceColor(legibleOn(theme.color(metadataColor()), textBacking(theme))));
    }
    return QWidget::event(event);
}

// Reached from a click on the row and from the More button. The test matters because calling an
// empty std::function throws.
void SearchResultRow::open() {
    if (actions_.open)
        actions_.open();
}

void SearchResultRow::copy(const QString& text) {
    if (actions_.copy)
        actions_.copy(text);
}

} // namespace tavrine
