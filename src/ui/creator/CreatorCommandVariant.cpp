/*
 * Shows one command variant as an editable card: a header with title and remove button, then name,
 * command and expected output. The host pushes values in through setCommand and gets each edit and
 * removal request back as a signal carrying the card's index. The card keeps no copy of the
 * command and does not remove itself, so the host owns the list and must renumber the cards when
 * it changes.
 */
#include "ui/creator/CreatorCommandVariant.h"

#include "core/appearance/CreatorControlStyle.h"
#include "model/creator/CreatorControls.h"
#include "ui/creator/CreatorEditor.h"
#include "ui/creator/CreatorField.h"
#include "ui/kit/Button.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrine {
namespace {

constexpr int variantPadding = 10;
constexpr int variantSpacing = 8;
constexpr int commandMinimumHeight = 60;
constexpr int expectedOutputMinimumHeight = 54;

} // namespace

CreatorCommandVariant::CreatorCommandVariant(qsizetype index, QWidget* parent)
    : QWidget(parent)
    , index_(index)
    , title_(new TextLabel({}, CreatorControls::variantTitle(index), Fonts::caption(FontWeight::semibold),
                           AppearanceColor::system(SystemColor::secondary)))
    , remove_(new Button(Button::Style::destructive, {}, u"trash"_qs))
    , name_(new CreatorField(u"Header"_qs))
    , command_(new CreatorEditor(u"Command"_qs, commandMinimumHeight, true))
    , expectedOutput_(new CreatorEditor(u"Expected output"_qs, expectedOutputMinimumHeight, true)) {
    // The child widgets are made without a parent; adding them to this layout, directly or through
    // the header's, makes them children of the card, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(variantPadding, variantPadding, variantPadding, variantPadding);
    layout->setSpacing(variantSpacing);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(title_);
    header->addStretch();
    header->addWidget(remove_);
    layout->addLayout(header);
    layout->addWidget(name_);
    layout->addWidget(command_);
    layout->addWidget(expectedOutput_);
    remove_->setAccessibleName(u"Remove variant"_qs);
    // Hidden until the host allows removal through setCanRemove.
    remove_->hide();
    // The header keeps its height whether the remove button shows or not.
    title_->setMinimumHeight(remove_->sizeHint().height());
    // The height is held to what the layout asks for, so spare room in the host's column does not
    // stretch the card.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setIndex(index);

    // The handlers read the index when the signal fires, not when they are connected, so a card
    // that is renumbered reports its new place.
    connect(name_, &CreatorField::edited, this,
            [this](const QString& text) { emit nameEdited(index_, text); });
    connect(command_, &CreatorEditor::edited, this,
            [this](const QString& text) { emit commandEdited(index_, text); });
    connect(expectedOutput_, &CreatorEditor::edited, this,
            [this](const QString& text) { emit expectedOutputEdited(index_, text); });
    connect(remove_, &QAbstractButton::clicked, this, [this] { emit removeRequested(index_); });
}

// Call this when a card's place changes: after the card at 1 is removed, the one at 2 needs
// setIndex(1), or its edits would be reported for the wrong variant. The object names follow, here
// to variant:1 and removeVariant:1.
void CreatorCommandVariant::setIndex(qsizetype index) {
    index_ = index;
    title_->setText(CreatorControls::variantTitle(index));
    setObjectName(u"variant:"_qs + QString::number(index));
    remove_->setObjectName(u"removeVariant:"_qs + QString::number(index));
}

void CreatorCommandVariant::setCanRemove(bool canRemove) {
    remove_->setVisible(canRemove);
}

void CreatorCommandVariant::setCommand(const TavrineCommand& command) {
    name_->setText(command.name);
    command_->setText(command.command);
    expectedOutput_->setText(command.expectedOutput);
}

void CreatorCommandVariant::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = rect();
    const qreal radius = CreatorControlStyle::variantCornerRadius(theme.tokens.rowCornerRadius);
    fillRoundedRect(painter, bounds, radius, theme.color(theme.tokens.rowFill));
    // An inner stroke keeps the whole border inside the widget, where it is not clipped at the
    // edges.
    strokeRoundedRect(painter, bounds, radius, theme.color(theme.tokens.rowStroke), StrokeStyle::inner(1));
}

} // namespace tavrine
