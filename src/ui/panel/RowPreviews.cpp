/*
 * Holds the three middle parts of a result row, each made of children that are built in advance or
 * on first need and then refilled. A setter takes the match, bug excerpt or variants together with
 * the highlight, pushes them into the text views and hides what the new content does not use.
 * Since the same view serves one result after another, each setter has to overwrite or hide
 * whatever the previous result left. Command variants are the one part whose number of children
 * grows, and they are hidden rather than deleted when fewer are needed.
 */
#include "ui/panel/RowPreviews.h"

#include "ui/kit/Fonts.h"
#include "ui/text/CommandLineCapsule.h"
#include "ui/text/HighlightedText.h"
#include "ui/text/SelectableText.h"

#include <QHBoxLayout>
#include <QSpacerItem>

#include <QVBoxLayout>
#include <cmath>

namespace tavrine {

namespace {

constexpr qreal matchedFieldMaxHeight = 38;
constexpr qreal bugTextMaxHeight = 76;

// A vertical layout without margins, installed on `parent`, which owns it from then on.
QVBoxLayout* column(QWidget* parent, int spacing) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

LabelCapsule::LabelCapsule(QWidget* parent)
    : CapsuleLabel(parent) {}

void LabelCapsule::setLabel(const QString& text, const CapsuleLabelStyle& style) {
    // Rows are refilled often with the same label, so equal text and style leave the capsule
    // untouched. Both have to be compared: the same word in another style still needs new content.
    if (text == this->text() && style == this->style())
        return;
    setContent({}, text, style);
}

CapsuleLabelStyle matchedFieldLabelStyle() {
    const AppearanceColor accent = AppearanceColor::system(SystemColor::accent);
    return {Fonts::system(8, FontWeight::bold, FontDesign::rounded),
            QMarginsF(6, 2, 6, 2),
            accent,
            accent.opacity(0.12),
            std::nullopt,
            1};
}

CapsuleLabelStyle bugPreviewLabelStyle() {
    const AppearanceColor orange = AppearanceColor::system(SystemColor::orange);
    return {Fonts::system(9, FontWeight::bold, FontDesign::rounded),
            QMarginsF(6, 2, 6, 2),
            orange.opacity(0.9),
            orange.opacity(0.13),
            std::nullopt,
            1};
}

QFont matchedFieldFont(SearchField field) {
    const bool code = field == SearchField::scriptBody || field == SearchField::expectedOutput;
    return Fonts::system(11, FontWeight::medium, code ? FontDesign::monospaced : FontDesign::standard);
}

// MatchedFieldPreview

MatchedFieldPreview::MatchedFieldPreview(QWidget* parent)
    : QWidget(parent)
    , label_(new LabelCapsule(this))
    , text_(new SelectableText(this))
    , labelOffset_(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    // The label stands level with the text's first line, which the text view insets.
    auto* labelColumn = new QVBoxLayout;
    labelColumn->setContentsMargins(0, 0, 0, 0);
    labelColumn->setSpacing(0);
    // The layout owns the spacer from here; labelOffset_ is kept only so that setMatch() can
    // change its height.
    labelColumn->addItem(labelOffset_);
    labelColumn->addWidget(label_);
    labelColumn->addStretch(1);
    layout->addLayout(labelColumn);
    layout->addWidget(text_, 1, Qt::AlignTop);
    text_->setMaxHeight(matchedFieldMaxHeight);
}

// The label and the text font are set before the offset is measured, since the offset depends on
// the label's size hint and on the line height of the font, which varies with the field.
void MatchedFieldPreview::setMatch(const SearchMatch& match, const SearchHighlight& highlight,
                                   const AppearanceColor& textColor) {
    setObjectName(u"matchedField:"_qs + rawValue(match.field));
    label_->setLabel(match.label.toUpper(), matchedFieldLabelStyle());
    const QFont font = matchedFieldFont(match.field);
    text_->setTextFont(font);
    const qreal firstLine = QFontMetricsF(font).height();
    // Centres the label on the first line: the text's inset plus half the difference in height.
    // With an inset of 4, a line of 14 and a label of 12 that is 4 + 1 = 5; a label taller than
    // the line can make the sum negative, which becomes 0.
    const int offset = std::max(0, int(std::lround(SelectableTextMetrics::verticalInset +
                                                   (firstLine - label_->sizeHint().height()) / 2)));
    // A spacer does not tell its layout about a new size, so the layout has to be invalidated by
    // hand. An unchanged offset skips that and spares the row a new layout pass.
    if (labelOffset_->sizeHint().height() != offset) {
        labelOffset_->changeSize(0, offset, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout()->invalidate();
    }
    text_->setTextColor(textColor);
    text_->setText(match.text, highlight);
}

// BugResultPreview

BugResultPreview::BugResultPreview(QWidget* parent)
    : QWidget(parent)
    , label_(new LabelCapsule(this))
    , text_(new SelectableText(this)) {
    QVBoxLayout* layout = column(this, 5);
    // The label starts where the text below it does, inside the text view's inset.
    auto* labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(int(SelectableTextMetrics::horizontalInset), 0, 0, 0);
    labelRow->addWidget(label_);
    labelRow->addStretch(1);
    layout->addLayout(labelRow);
    layout->addWidget(text_);
    // Unlike a matched field's font, this one does not depend on the content, so it is set once
    // here.
    text_->setTextFont(Fonts::system(13, FontWeight::medium));
    text_->setMaxHeight(bugTextMaxHeight);
}

void BugResultPreview::setPreview(const BugPreview& preview, const SearchHighlight& highlight,
                                  const AppearanceColor& textColor) {
    // A missing label and an empty one are treated alike: the capsule is hidden. It then keeps its
    // old text, which is replaced before it is shown again.
    const bool labelled = preview.label && !preview.label->isEmpty();
    if (labelled)
        label_->setLabel(preview.label->toUpper(), bugPreviewLabelStyle());
    label_->setVisible(labelled);
    text_->setTextColor(textColor);
    text_->setText(preview.text, highlight);
}

// CommandGroupPreview

CommandGroupPreview::CommandGroupPreview(QWidget* parent)
    : QWidget(parent)
    , layout_(column(this, 6))
    , more_(new HighlightedText(this)) {
    more_->setFont(Fonts::caption2(FontWeight::semibold));
    more_->setForeground(AppearanceColor::system(SystemColor::tertiary));
    layout_->addWidget(more_);
}

// Returns the view at `index`, first building views until there is one. The reference points into
// variants_, so it holds only until a later call adds another view.
CommandGroupPreview::Variant& CommandGroupPreview::variant(int index) {
    while (int(variants_.size()) <= index) {
        auto* box = new QWidget(this);
        QVBoxLayout* layout = column(box, 3);
        auto* name = new HighlightedText(box);
        name->setFont(Fonts::caption2(FontWeight::semibold));
        name->setForeground(AppearanceColor::system(SystemColor::secondary));
        auto* command = new CommandLineCapsule(true, box);
        layout->addWidget(name);
        layout->addWidget(command);
        // The "more" label was added to the layout first, so inserting at the number of views
        // built so far puts each box after the earlier ones and before that label.
        layout_->insertWidget(int(variants_.size()), box);
        variants_.push_back({box, name, command});
    }
    return variants_[size_t(index)];
}

void CommandGroupPreview::setVariants(const CommandGroupVariants& variants, const SearchHighlight& highlight,
                                      const std::function<void(const QString&)>& copy) {
    shown_ = int(variants.shown.size());
    for (int i = 0; i < shown_; ++i) {
        const TavrineCommand& command = variants.shown[size_t(i)];
        Variant& view = variant(i);
        view.box->setObjectName(u"variant:"_qs + command.id);
        view.name->setText(command.name, highlight);
        // The handler runs on a later click, when `variants` may be gone, so it keeps its own
        // copies of the command's text and of `copy`.
        view.command->setCommand(command.command, highlight, [copy, text = command.command] { copy(text); });
        view.box->show();
    }
    // After three variants followed by one, the boxes at 1 and 2 are hidden here and stay ready
    // for a longer group.
    for (size_t i = size_t(shown_); i < variants_.size(); ++i)
        variants_[i].box->hide();
    // The empty range list means nothing in this line is highlighted. With no variants left out,
    // the old text stays behind the hidden label.
    if (variants.hiddenCount > 0)
        more_->setText(moreVariantsText(variants.hiddenCount), std::vector<text::TextRange>{});
    more_->setVisible(variants.hiddenCount > 0);
}

// Bounded by shown_, not by the views built: a hidden view still holds an earlier group's variant
// and must not be returned.
HighlightedText* CommandGroupPreview::variantName(int index) const {
    return index < shown_ ? variants_[size_t(index)].name : nullptr;
}

CommandLineCapsule* CommandGroupPreview::variantCommand(int index) const {
    return index < shown_ ? variants_[size_t(index)].command : nullptr;
}

} // namespace tavrine
