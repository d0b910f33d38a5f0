/*
 * Shows the outcome of a CreatorFooterState and holds the two buttons that act on it. It decides
 * nothing itself: the owner computes the state, passes it to setState() after a change and
 * connects to the buttons. The last state is kept, so the owner can ask it whether creating is
 * allowed. The colour of the destination line is handled apart from setState(), in event(), since
 * it depends on the theme and not on the state.
 */
#include "ui/creator/CreatorFooter.h"

#include "ui/kit/Button.h"
#include "ui/kit/CutByDesign.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/Legibility.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrine {

CreatorFooter::CreatorFooter(QWidget* parent)
    : QWidget(parent)
    , stateLine_(new TextLabel)
    , destination_(new TextLabel(u"doc.text"_qs, {},
                                 Fonts::system(10, FontWeight::regular, FontDesign::monospaced),
                                 AppearanceColor::system(SystemColor::tertiary)))
    , cancel_(new Button(Button::Style::standard, u"Cancel"_qs))
    , create_(new Button(Button::Style::prominent, u"Create & Index"_qs, u"plus.circle.fill"_qs)) {
    setObjectName(u"creatorFooter"_qs);
    stateLine_->setObjectName(u"stateLine"_qs);
    destination_->setObjectName(u"destinationLine"_qs);
    cancel_->setObjectName(u"cancelButton"_qs);
    create_->setObjectName(u"createButton"_qs);
    destination_->setElideMode(Qt::ElideMiddle);
    setCutByDesign(destination_);
    // Ignoring the width hint keeps a long path from widening the row; the line takes the room
    // that is left and elides in the middle, so both the start and the file name stay readable.
    destination_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The message wraps within the width it is given rather than asking for the width of its whole
    // text.
    stateLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    create_->setToolTip(u"Create & Index (Ctrl+Return)"_qs);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(10);
    auto* status = new QVBoxLayout;
    status->setSpacing(4);
    status->addWidget(stateLine_);
    status->addWidget(destination_);
    layout->addLayout(status, 1);
    layout->addWidget(cancel_, 0, Qt::AlignVCenter);
    layout->addWidget(create_, 0, Qt::AlignVCenter);
    // The Create button keeps its width while it shows the spinner.
    create_->setFixedWidth(create_->sizeHint().width());
}

// Each case sets the font, content, colour, legibility and wrapping together, since the same label
// is reused and whatever a case left out would linger from the previous kind. A new kind should
// set all five too. The state is stored first, and state() then matches what is on screen.
void CreatorFooter::setState(const CreatorFooterState& state, bool isSaving) {
    state_ = state;
    switch (state.stateLine.kind) {
    case CreatorStateLine::Kind::error:
        stateLine_->setFont(Fonts::caption(FontWeight::semibold));
        stateLine_->setContent({}, state.stateLine.text);
        stateLine_->setColor(AppearanceColor::system(SystemColor::red));
        stateLine_->setLegible(true);
        stateLine_->setWrapping(true, errorLineLimit);
        break;
    case CreatorStateLine::Kind::validation:
        stateLine_->setFont(Fonts::caption());
        stateLine_->setContent({}, state.stateLine.text);
        stateLine_->setColor(AppearanceColor::system(SystemColor::secondary));
        stateLine_->setLegible(false);
        stateLine_->setWrapping(true, 0);
        break;
    case CreatorStateLine::Kind::ready:
        stateLine_->setFont(Fonts::caption(FontWeight::semibold));
        stateLine_->setContent(u"checkmark.circle.fill"_qs, state.stateLine.text);
        stateLine_->setColor(AppearanceColor::system(SystemColor::green));
        stateLine_->setLegible(true);
        stateLine_->setWrapping(true, 1);
        break;
    }
    // The kind is also published as a dynamic property, so it can be read from the widget without
    // comparing texts or colours.
    stateLine_->setProperty("kind", int(state.stateLine.kind));
    destination_->setText(state.destination);
    destination_->setToolTip(state.destination);
    cancel_->setEnabled(state.cancelEnabled);
    create_->setEnabled(state.createEnabled);
    create_->setBusy(isSaving);
    create_->setAccessibleName(isSaving ? u"Creating"_qs : u"Create & Index"_qs);
}

// Polish sets the colour before the row first appears, and PaletteChange sets it again on a theme
// change. The event still goes on to QWidget, which has its own handling for both.
bool CreatorFooter::event(QEvent* event) {
    if (event->type() == QEvent::Polish || event->type() == QEvent::PaletteChange) {
        // Quieter than the state line, yet small mono text in the plain tertiary grey fades on the
        // paper and dark themes: it takes the shade that still reads on the card.
        const ThemeContext theme = ThemeScope::context(this);
        destination_->setColor(toAppearanceColor(
            legibleOn(theme.color(AppearanceColor::system(SystemColor::tertiary)), textBacking(theme))));
    }
    return QWidget::event(event);
}

} // namespace tavrine
