/*
 * Spreads a scrim over the panel and centres a card on it that shows one search result. The
 * constructor builds the widgets from its own copy of the result; later signals and events adjust
 * fonts, colours, badges and geometry. The card has no layout manager: requests for a new size are
 * gathered into one queued layOut, which sets the rectangles by hand. A card that has moved or
 * been shown is marked stale, and takes its blurred backdrop when it next paints. Copies and
 * closing are handed to the search session.
 */
#include "ui/detail/DetailOverlay.h"

#include "core/appearance/PanelThemeColors.h"
#include "model/AppModel.h"
#include "model/detail/DetailContent.h"
#include "model/detail/FeedbackClock.h"
#include "ui/badges/BadgeStack.h"
#include "ui/badges/BugIDBadge.h"
#include "ui/badges/ScriptLanguagePill.h"
#include "ui/detail/CodeBlock.h"
#include "ui/detail/DetailMetadataLine.h"
#include "ui/detail/DetailSection.h"
#include "ui/detail/DetailTextButton.h"
#include "ui/detail/NoteMarkdownView.h"
#include "ui/kit/CutByDesign.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/OverlayTransition.h"
#include "ui/kit/ScrollBar.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/text/HighlightedText.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/Shadows.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedOverlayChrome.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tavrine {

namespace {

// The chrome's corners, as the look draws them.
qreal chromeRadius(const ThemeContext& theme) {
    // A panel radius of 20 gives 18; one of 13 would give 11 and is raised to 12.
    return std::max(theme.tokens.panelCornerRadius - 2, 12.0);
}

// No margins here or in column(): layOut adds the card's padding itself, and a margin would come
// on top of it.
QHBoxLayout* row(QWidget* widget, int spacing) {
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The height a widget asks for at a width: by its height for width when it has one.
int heightAt(const QWidget* widget, int width) {
    // -1 marks a widget without a height for its width; the size hint then decides.
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    return height >= 0 ? height : widget->sizeHint().height();
}

} // namespace

// The card: the theme's overlay chrome. It takes the clicks that land on it, so that only the
// scrim closes the overlay.
class DetailOverlay::Card : public QWidget {
public:
    using QWidget::QWidget;

    // Small: blurred it has no detail, and it is drawn stretched to the card.
    QImage backdrop;
    // Taken again before the card is next drawn: it moved, or it is shown.
    bool backdropStale = false;

protected:
    void paintEvent(QPaintEvent*) override {
        // Taken as late as this, so that it is taken once, where the card has come to rest, and not in
        // the turn of the event loop that built the overlay.
        if (std::exchange(backdropStale, false))
            static_cast<DetailOverlay*>(parentWidget())->captureBackdrop();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeContext theme = ThemeScope::context(this);
        if (!backdrop.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The picture is a plain rectangle, so it is clipped to the chrome's shape; otherwise
            // its corners would stick out past the rounded ones.
            painter.setClipPath(continuousRoundedRect(rect(), chromeRadius(theme)));
            painter.drawImage(rect(), backdrop);
            painter.restore();
        }
        // Drawn after the backdrop, so that the chrome's translucent surface tints it.
        paintOverlayChrome(painter, rect(), theme);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

// The search session and the appearance are kept by reference and must outlive the overlay; the
// result is copied. The clock is settled before buildBody, because capsule() passes it on, and the
// font and theme passes come last, because they reach into widgets that the two build methods
// create.
DetailOverlay::DetailOverlay(SearchSession& search, const AppearanceModel& appearance,
                             const SearchResult& result, DetailOverlayOptions options, QWidget* parent)
    : QWidget(parent)
    , search_(search)
    , appearance_(appearance)
    , result_(result)
    , highlight_(result.matches)
    , options_(std::move(options))
    , card_(new Card(this)) {
    setObjectName(u"detailOverlay"_qs);
    setProperty("resultID", result_.id);
    if (!options_.clock)
        options_.clock = &FeedbackClock::system();
    card_->setObjectName(u"detailCard"_qs);

    header_ = buildHeader();
    header_->setParent(card_);
    // Nothing but layOut places the header, so the filter is how a new height wanted by the header
    // reaches it.
    header_->installEventFilter(this);

    body_ = new QScrollArea(card_);
    body_->setObjectName(u"detailBody"_qs);
    body_->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so its text wraps at the width layOut
    // measured it for.
    body_->setWidgetResizable(true);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setVerticalScrollBar(new ScrollBar(Qt::Vertical, body_));
    // Off until layOut finds the body too tall and switches it on.
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setFocusPolicy(Qt::NoFocus);
    body_->setAutoFillBackground(false);
    body_->viewport()->setAutoFillBackground(false);
    content_ = buildBody();
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);
    body_->setWidget(content_);
    // The card's surface shows through the body: the scroll area fills what it holds otherwise.
    content_->setAutoFillBackground(false);
    body_->setVisible(hasBody_);

    // Once another entry's detail, or none, is shown, this one is on its way out: a note it still
    // renders would never be seen.
    connect(&search_, &SearchSession::detailResultChanged, this, [this] {
        // Compared by id, since each side holds its own copy: the same entry set again leaves its
        // notes rendering.
        const std::optional<SearchResult>& shown = search_.detailResult();
        if (shown && shown->id == result_.id)
            return;
        for (NoteMarkdownView* note : findChildren<NoteMarkdownView*>())
            note->stopRendering();
    });
    connect(&appearance_, &AppearanceModel::fontPresetChanged, this, &DetailOverlay::applyFontPreset);
    connect(&appearance_, &AppearanceModel::badgeDefaultsRevisionChanged, this,
            [this] { badges_->setBadgeDefaults(appearance_.badgeDefaults()); });
    applyFontPreset();
    applyTheme();
}

DetailOverlay::~DetailOverlay() = default;

// Defined here because the header only declares SymbolButton, and turning it into a QWidget
// pointer needs the full class.
QWidget* DetailOverlay::closeButton() const {
    return close_;
}

// Building

QWidget* DetailOverlay::buildHeader() {
    // The widgets are made without a parent; adding them to a layout gives them one, and the
    // constructor puts the finished header into the card.
    const TavrineItem& item = result_.item;
    auto* header = new QWidget;
    header->setObjectName(u"detailHeader"_qs);
    QHBoxLayout* layout = row(header, headerSpacing);

    badges_ = new BadgeStack(item, appearance_.badgeDefaults(), appearance_.fontPreset());
    layout->addWidget(badges_, 0, Qt::AlignTop);

    auto* titles = new QWidget;
    QVBoxLayout* titleColumn = column(titles, titleSpacing);
    // The name as it is: never highlighted.
    title_ = new TextLabel;
    title_->setContent({}, item.name);
    // At most two lines, the second cut when the name needs more.
    title_->setWrapping(true, 2);
    setCutByDesign(title_);
    title_->setObjectName(u"detailName"_qs);
    titleColumn->addWidget(title_);

    const DetailMetadata metadata = detailMetadata(item);
    const QFont caption = Fonts::caption();
    const AppearanceColor secondary = AppearanceColor::system(SystemColor::secondary);
    // The tags are recoloured through captions_ and need no member. The topics have one, which
    // stays null for an entry without topics; both the metadata line and applyTheme allow for
    // that.
    TextLabel* tags = nullptr;
    if (metadata.topics) {
        topics_ = new TextLabel(u"folder"_qs, *metadata.topics, caption, secondary);
        topics_->setObjectName(u"detailTopics"_qs);
    }
    if (metadata.tags) {
        tags = new TextLabel({}, *metadata.tags, caption, secondary);
        tags->setObjectName(u"detailTags"_qs);
        captions_.append(tags);
    }
    auto* path = new TextLabel({}, metadata.path, caption, secondary);
    path->setObjectName(u"detailPath"_qs);
    path->setElideMode(Qt::ElideMiddle);
    setCutByDesign(path);
    captions_.append(path);
    auto* line = new DetailMetadataLine(topics_, tags, path, metadataSpacing);
    line->setObjectName(u"detailMetadata"_qs);
    titleColumn->addWidget(line);
    // The stretch gives the titles all the width left between the badges and the close button.
    layout->addWidget(titles, 1, Qt::AlignTop);

    close_ = new SymbolButton(u"xmark"_qs, 12, FontWeight::bold, QSize(closeSide, closeSide));
    close_->setObjectName(u"detailClose"_qs);
    close_->setControlBackground(true);
    close_->setToolTip(tr("Close"));
    close_->setAccessibleName(tr("Close"));
    // Tab reaches the button, but a click on it does not move the focus there.
    close_->setFocusPolicy(Qt::TabFocus);
    connect(close_, &QAbstractButton::clicked, this, &DetailOverlay::close);
    layout->addWidget(close_, 0, Qt::AlignTop);
    return header;
}

// Puts the type's parts in a column of their own, with the spacing the content asks for, and the
// notes below at the card's wider rhythm. The order matters beyond looks: the first copy control
// built here is the one that gets the focus.
QWidget* DetailOverlay::buildBody() {
    const DetailContent content = detailContent(result_.item);
    auto* container = new QWidget;
    container->setObjectName(u"detailContent"_qs);
    QVBoxLayout* layout = column(container, columnSpacing);
    if (!content.body.empty()) {
        auto* body = new QWidget;
        body->setObjectName(u"detailTypeBody"_qs);
        QVBoxLayout* bodyLayout = column(body, int(content.bodySpacing));
        for (const DetailPart& part : content.body)
            bodyLayout->addWidget(buildPart(part));
        layout->addWidget(body);
    }
    if (content.notes)
        layout->addWidget(buildPart(*content.notes));
    // Takes up any height beyond what the parts need, so they stay together at the top.
    layout->addStretch(1);
    // An entry with notes alone still has a body. Without either, the constructor hides the scroll
    // area and layOut sizes the card to the header.
    hasBody_ = !content.body.empty() || content.notes;
    return container;
}

QWidget* DetailOverlay::capsule(const QString& command) {
    auto* capsule = new CommandLineCapsule(false);
    capsule->setObjectName(u"commandCapsule"_qs);
    capsule->commandLine()->setObjectName(u"commandLine"_qs);
    capsule->setFeedbackClock(options_.clock);
    // The command is captured by value, since the button can be pressed long after the part it
    // came from is gone.
    capsule->setCommand(command, highlight_, [this, command] { copy(command); });
    SymbolButton* copyButton = capsule->copyButton();
    copyButton->setObjectName(u"copyCommandButton"_qs);
    copyButton->setAccessibleName(tr("Copy command"));
    // In the overlay the keyboard reaches the copy buttons.
    copyButton->setFocusPolicy(Qt::TabFocus);
    // Only the first control built is kept; buildPart makes the same test for its text buttons.
    if (!firstControl_)
        firstControl_ = copyButton;
    return capsule;
}

// Turns one part into one widget, still without a parent, for the caller's layout to adopt. Views
// that follow the theme's secondary colour are entered in texts_, captions_ or variantNames_ as
// they are made; a new kind of part has to do the same, or applyTheme will pass it by.
QWidget* DetailOverlay::buildPart(const DetailPart& part) {
    // The part is captured by reference, which holds only during this call. The click handler
    // therefore takes copies of the text and the source.
    auto copyButton = [this, &part](const QString& text, DetailTextButton::Style style, const QString& name) {
        auto* button = new DetailTextButton(u"doc.on.doc"_qs, text, style);
        button->setObjectName(name);
        // A note's Markdown is decoded when it is copied, off this thread, not when its detail opens.
        connect(button, &QAbstractButton::clicked, this,
                [this, copied = part.copyText.value_or(QString()), source = part.source] {
                    if (source.isNull())
                        copy(copied);
                    else
                        copy(source);
                });
        if (!firstControl_)
            firstControl_ = button;
        return button;
    };

    switch (part.kind) {
    case DetailPartKind::textSection: {
        auto* text = new SelectableText;
        text->setTextFont(Fonts::system(part.fontSize, FontWeight::regular));
        text->setBackgroundColor(AppearanceColor::clear());
        texts_.append(text);
        text->setMaxHeight(part.maxHeight);
        text->setText(part.text, highlight_);
        auto* section = new DetailSection(part.title, text);
        // findChild looks at direct children before deeper ones, so it finds the section's caption
        // and not a label nested in the content.
        captions_.append(section->findChild<TextLabel*>());
        return section;
    }
    case DetailPartKind::command:
        return capsule(part.text);
    case DetailPartKind::expectedOutput: {
        auto* section = new DetailSection(part.title, new CodeBlock(part.text, highlight_));
        captions_.append(section->findChild<TextLabel*>());
        return section;
    }
    case DetailPartKind::variant: {
        auto* variant = new QWidget;
        // The id in the name tells the variants of one entry apart.
        variant->setObjectName(u"detailVariant:"_qs + part.variantID);
        QVBoxLayout* layout = column(variant, 5);
        auto* name = new HighlightedText;
        name->setObjectName(u"variantName"_qs);
        name->setFont(Fonts::caption(FontWeight::semibold));
        name->setText(part.name, highlight_);
        variantNames_.append(name);
        layout->addWidget(name);
        layout->addWidget(capsule(part.text));
        if (!part.expectedOutput.isEmpty())
            layout->addWidget(new CodeBlock(part.expectedOutput, highlight_));
        return variant;
    }
    case DetailPartKind::bugID: {
        auto* line = new QWidget;
        line->setObjectName(u"detailBugID"_qs);
        QHBoxLayout* layout = row(line, 12);
        layout->addWidget(new BugIDBadge(part.text, false), 0, Qt::AlignVCenter);
        layout->addWidget(
            copyButton(tr("Copy bug ID"), DetailTextButton::Style::bordered, u"copyBugIDButton"_qs), 0,
            Qt::AlignVCenter);
        // The stretch comes last, so badge and button stand together on the left. In the script
        // and note headers it stands between the two and pushes the button to the right edge.
        layout->addStretch(1);
        return line;
    }
    case DetailPartKind::scriptHeader: {
        auto* line = new QWidget;
        line->setObjectName(u"detailScriptHeader"_qs);
        QHBoxLayout* layout = row(line, 8);
        layout->addWidget(new ScriptLanguagePill(part.text, false), 0, Qt::AlignVCenter);
        layout->addStretch(1);
        layout->addWidget(
            copyButton(tr("Copy script"), DetailTextButton::Style::borderless, u"copyScriptButton"_qs), 0,
            Qt::AlignVCenter);
        return line;
    }
    case DetailPartKind::codeBlock:
        return new CodeBlock(part.text, highlight_);
    case DetailPartKind::noteHeader: {
        auto* line = new QWidget;
        line->setObjectName(u"detailNoteHeader"_qs);
        QHBoxLayout* layout = row(line, 8);
        TextLabel* caption = detailCaption(tr("Markdown Note"));
        captions_.append(caption);
        layout->addWidget(caption, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        layout->addWidget(
            copyButton(tr("Copy Markdown"), DetailTextButton::Style::borderless, u"copyMarkdownButton"_qs), 0,
            Qt::AlignVCenter);
        return line;
    }
    case DetailPartKind::markdown: {
        // The view gets the source itself where there is one and the plain text otherwise, the
        // same choice the copy button makes.
        auto* view = part.source.isNull() ? new NoteMarkdownView(part.text, options_.openLink)
                                          : new NoteMarkdownView(part.source, options_.openLink);
        if (part.title.isEmpty())
            return view;
        // Another entry's long notes, under their caption.
        auto* section = new DetailSection(part.title, view);
        captions_.append(section->findChild<TextLabel*>());
        return section;
    }
    }
    // Reached only by a kind that none of the cases names; an empty widget keeps the callers'
    // addWidget from being given null.
    return new QWidget;
}

// Actions

void DetailOverlay::copy(const QString& text) {
    // Every copy counts as a use of the entry; the overlay stays open.
    search_.copyText(text, result_.item.id);
}

// Hands the compact text on as it is, without expanding it here.
void DetailOverlay::copy(const CompactText& text) {
    search_.copyText(text, result_.item.id);
}

// The overlay does not hide or delete itself; it only tells the session that the detail is closed.
void DetailOverlay::close() {
    search_.closeDetail();
}

// Safe to repeat: it sets colours on the views gathered while building and creates nothing. It
// runs at the end of the constructor and again on Polish and PaletteChange.
void DetailOverlay::applyTheme() {
    const ThemeContext theme = ThemeScope::context(this);
    const PanelThemeColors colors = panelThemeColors(theme.preset());
    // The theme's secondary text: on its own surfaces a brown, a green or a rose reads better than
    // the desktop's grey.
    const AppearanceColor secondary = colors.previewText;
    for (SelectableText* text : texts_)
        text->setTextColor(secondary);
    for (TextLabel* caption : captions_)
        caption->setColor(secondary);
    for (HighlightedText* name : variantNames_)
        name->setForeground(secondary);
    if (topics_)
        topics_->setColor(secondary);
    close_->setColor(colors.headerControl);
}

void DetailOverlay::captureBackdrop() {
    auto* card = static_cast<Card*>(card_);
    QWidget* host = parentWidget();
    // With nothing to picture, the old image is dropped and the card paints its chrome alone.
    if (!host || card->size().isEmpty()) {
        card->backdrop = QImage();
        return;
    }
    // What the panel shows under the card: the overlay's siblings below it, drawn at a quarter of their
    // size, since a twelfth is all the blur keeps.
    constexpr int drawnAt = 4;
    constexpr int factor = 12;
    // The card's place in the host's coordinates, which are also those of the siblings' positions.
    const QRect area(mapTo(host, card->geometry().topLeft()), card->size());
    // Dividing a QSize rounds to the nearest whole: 689 points give 172.25, so 172, and the extra
    // pixel covers the remainder.
    QImage picture(area.size() / drawnAt + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the siblings need not cover them all.
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(1.0 / drawnAt, 1.0 / drawnAt);
        for (QObject* child : host->children()) {
            // Children are listed from the bottom of the stack to the top, so whatever follows the
            // overlay lies above it and does not belong in the picture.
            if (child == this)
                break;
            // The children may also be layouts or other plain objects, for which the cast gives
            // null. Another detail overlay is left out too, or its scrim and card would show
            // through this one.
            auto* sibling = qobject_cast<QWidget*>(child);
            if (!sibling || !sibling->isVisible() || qobject_cast<DetailOverlay*>(sibling) ||
                !sibling->geometry().intersects(area))
                continue;
            // The offset is in unscaled points, as the painter does the scaling. With the card at
            // (100, 80), a sibling at (0, 50) is drawn at (-100, -30), and what lies left of or
            // above the card falls outside the picture.
            sibling->render(&painter, sibling->pos() - area.topLeft(), QRegion(),
                            QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
    }
    // A cheap wide blur: down to a twelfth and back up, smoothly, twice; the last time as the card
    // draws it.
    const QSize small(std::max(1, area.width() / factor), std::max(1, area.height() / factor));
    // A card of 690 by 480 is drawn at 174 by 121, shrunk to 57 by 40, enlarged to 114 by 80 and
    // shrunk to 57 by 40 again. The lower bound of 1 keeps a side from becoming 0, which would
    // give a null image.
    QImage blurred = picture.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    card->backdrop = blurred.scaled(small * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void DetailOverlay::retakeBackdrop() {
    // Only a mark and a repaint request, so several moves before the next paint cost one capture.
    static_cast<Card*>(card_)->backdropStale = true;
    card_->update();
}

// Needs the title and the badges to exist. Another font can change the header's height, hence the
// new layout.
void DetailOverlay::applyFontPreset() {
    title_->setFont(Fonts::preset(appearance_.fontPreset(), titleSize, FontWeight::bold));
    badges_->setFontPreset(appearance_.fontPreset());
    scheduleLayout();
}

// Layout

void DetailOverlay::scheduleLayout() {
    // However many requests arrive before the event loop runs, one layout answers them. The call
    // is bound to the overlay and is dropped if the overlay is destroyed first.
    if (layoutScheduled_)
        return;
    layoutScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so that a request made during layOut queues another pass
            // instead of being lost.
            layoutScheduled_ = false;
            layOut();
        },
        Qt::QueuedConnection);
}

void DetailOverlay::layOut() {
    // A panel 800 wide allows 752, so the card takes its full 690; one 600 wide gives 552. The
    // floor of 140 leaves the content 100 points however narrow the panel is.
    const int cardW = std::max(cardPadding * 2 + 100, std::min(cardWidth, width() - 2 * outerPadding));
    const int innerW = cardW - 2 * cardPadding;
    const int headerH = heightAt(header_, innerW);
    // The header stays; the body gets the rest of the panel and scrolls when it needs more.
    const int room = height() - 2 * outerPadding - 2 * cardPadding - headerH - columnSpacing;
    // Take a panel 600 high and a header of 60: the room is 600 - 48 - 40 - 60 - 16 = 436. A body
    // of 300 fits, and the card is 416 high with its top at 92. A body of 900 is held to 436, and
    // the card is 552 high with its top at 24, the outer padding.
    int bodyH = 0;
    scrolls_ = false;
    if (hasBody_) {
        bodyH = heightAt(content_, innerW);
        if (bodyH > room) {
            scrolls_ = true;
            // On a very low panel the room can shrink to nothing or below zero; the body still
            // gets 64 points to scroll in.
            bodyH = std::max(room, columnSpacing * 4);
        }
    }
    const int cardH = 2 * cardPadding + headerH + (hasBody_ ? columnSpacing + bodyH : 0);
    // When the card is taller than the panel its top stays at 0, so the header and the close
    // button remain in view and the overflow is at the bottom.
    const QRect cardRect((width() - cardW) / 2, std::max(0, (height() - cardH) / 2), cardW, cardH);
    // Compared before the new geometry is set; afterwards the two would always be equal.
    const bool moved = cardRect != card_->geometry();
    card_->setGeometry(cardRect);
    header_->setGeometry(cardPadding, cardPadding, innerW, headerH);
    // A scroll bar stands in the card's padding, so the text keeps its width.
    body_->setVerticalScrollBarPolicy(scrolls_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = scrolls_ ? body_->verticalScrollBar()->sizeHint().width() : 0;
    // The body grows by the bar's width: with a bar of 8 it is 658 wide, and the text still has
    // its 650.
    body_->setGeometry(cardPadding, cardPadding + headerH + columnSpacing, innerW + bar, bodyH);
    // While hidden there is nothing to take; showEvent asks for the backdrop itself.
    if (moved && isVisible())
        retakeBackdrop();
    // The overlay paints the card's shadow, so it must be repainted when the card changes place.
    update();
}

bool DetailOverlay::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest:
        scheduleLayout();
        break;
    case QEvent::Polish:
    case QEvent::PaletteChange:
        applyTheme();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool DetailOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The header or body asks for another size: a font or theme changed.
    if ((watched == header_ || watched == content_) && event->type() == QEvent::LayoutRequest)
        scheduleLayout();
    // The request is only observed; the watched widget still receives it.
    return QWidget::eventFilter(watched, event);
}

void DetailOverlay::resizeEvent(QResizeEvent* event) {
    // Done at once, not queued, so that the next paint finds the card in its new place.
    layOut();
    QWidget::resizeEvent(event);
}

void DetailOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The card is placed before the focus is set and the entrance starts. A second showing lays
    // out and retakes the backdrop, but leaves the focus alone and plays no entrance.
    layOut();
    retakeBackdrop();
    if (appeared_)
        return;
    appeared_ = true;
    // The keyboard starts on the entry's first copy control.
    QWidget* first = firstControl_ ? firstControl_.data() : closeButton();
    first->setFocus(Qt::OtherFocusReason);
    OverlayTransition::playEntrance(this, ThemeScope::context(this).tokens.animation);
}

// Painting

void DetailOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    // The scrim and the shadow belong to the overlay itself; the card is a child, so it is painted
    // over both. The shadow uses the card's own rectangle and radius to follow its corners.
    fillRoundedRect(painter, rect(), theme.tokens.panelCornerRadius, theme.color(theme.tokens.overlayScrim));
    if (theme.preset() != AppThemePreset::pixelArt) {
        drawRoundedRectShadow(painter, card_->geometry(), chromeRadius(theme),
                              theme.color(theme.tokens.panelShadow), shadowBlur, QPointF(0, shadowOffset));
    }
}

// Input

void DetailOverlay::mousePressEvent(QMouseEvent* event) {
    // Set anew by each press, so one with another button or on the card cancels an earlier press
    // on the scrim.
    pressedOnScrim_ =
        event->button() == Qt::LeftButton && !card_->geometry().contains(event->position().toPoint());
    event->accept();
}

void DetailOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // A tap on the scrim: pressed and released outside the card.
    const bool tap = pressedOnScrim_ && event->button() == Qt::LeftButton &&
                     !card_->geometry().contains(event->position().toPoint());
    // Cleared whatever the outcome, so each tap needs a press of its own. A press on the scrim
    // released over the card closes nothing.
    pressedOnScrim_ = false;
    event->accept();
    // Comes last: no member is used once the session has been told to close.
    if (tap)
        close();
}

// Follows Qt's focus chain, a ring through the whole window, from the overlay until it comes back
// round. The ancestor test drops the panel's own widgets, and the visibility test drops controls
// that are hidden inside the overlay. A policy counts if it includes Tab, so StrongFocus passes
// and ClickFocus does not.
QList<QWidget*> DetailOverlay::tabChain() const {
    QList<QWidget*> chain;
    for (QWidget* widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus))
            chain.append(widget);
    }
    return chain;
}

bool DetailOverlay::focusNextPrevChild(bool next) {
    // The keyboard stays in the overlay: the panel's own controls lie under the scrim.
    const QList<QWidget*> chain = tabChain();
    if (chain.isEmpty())
        return false;
    QWidget* focused = focusWidget();
    qsizetype at = chain.indexOf(focused);
    // If the focus is on none of the controls, Tab goes to the first and Shift+Tab to the last.
    if (at < 0)
        at = next ? -1 : 0;
    const qsizetype count = chain.size();
    // The remainder keeps the sign in C++, so the count is added before the second one. Of three
    // controls, going back from 0 gives -1, then 2, the last; going on from 2 gives 3, then 0.
    QWidget* target = chain[((at + (next ? 1 : -1)) % count + count) % count];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A control in the body may be scrolled out of sight; it is brought into view with 16 points
    // to spare above or below. The header does not scroll.
    if (body_->isAncestorOf(target))
        body_->ensureWidgetVisible(target, 0, columnSpacing);
    return true;
}

void DetailOverlay::keyPressEvent(QKeyEvent* event) {
    // Return presses the focused control, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
        // Enter on the number pad carries the keypad modifier and counts, as does Shift+Return.
        // With Ctrl, Alt or Meta, or with no button focused, the key falls through to the end.
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); button && isAncestorOf(button)) {
            button->click();
            event->accept();
            return;
        }
    }
    // QWidget ignores the key, which lets it travel on to the parent.
    QWidget::keyPressEvent(event);
}

// Default options: the system's feedback clock and no link handler of its own. The parent owns the
// overlay.
QWidget* makeDetailOverlay(AppModel& model, const SearchResult& result, QWidget* parent) {
    return new DetailOverlay(model.search(), model.appearance(), result, {}, parent);
}

} // namespace tavrine
