/*
 * Puts a QLineEdit without a frame of its own into a themed box under a title. What the user types
 * leaves through edited(), while text set by the owner shows without a signal, so an owner can
 * write its state back after each edit without a loop. The box paints the fill, edge and focus
 * ring; the line edit contributes only its text, in colours taken from the theme scope.
 */
#include "ui/creator/CreatorField.h"

#include "core/appearance/CreatorControlStyle.h"
#include "ui/creator/CreatorInputBox.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/QtAppearance.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavrine {
namespace {

constexpr int textInset = 10;

} // namespace

CreatorField::CreatorField(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(new TextLabel({}, title, Fonts::caption(FontWeight::semibold),
                           AppearanceColor::system(SystemColor::secondary)))
    , box_(new CreatorInputBox(
          [](const ThemeContext& theme) {
              // The edge is worked out against the fill it surrounds, so the fill is resolved
              // first and used for both.
              const QColor fill = theme.color(CreatorControlStyle::fieldFill(theme.tokens));
              return CreatorInputBox::Look{
                  CreatorControlStyle::fieldCornerRadius(theme.tokens.controlCornerRadius), fill,
                  visibleEdge(theme.color(CreatorControlStyle::fieldStroke(theme.tokens)), fill, theme)};
          },
          this))
    , edit_(new QLineEdit(box_)) {
    setObjectName(u"field:"_qs + title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(CreatorInputBox::titleSpacing);
    layout->addWidget(title_);
    layout->addWidget(box_);
    box_->setFixedHeight(fieldHeight);
    auto* boxLayout = new QHBoxLayout(box_);
    boxLayout->setContentsMargins(textInset, 0, textInset, 0);
    boxLayout->addWidget(edit_);
    edit_->setFrame(false);
    // The native focus frame is turned off on macOS because the box draws its own ring around the
    // input.
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setFont(Fonts::system(13, FontWeight::regular));
    edit_->setAccessibleName(title);
    box_->ringWhileFocused(edit_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textEdited, unlike textChanged, is not emitted by QLineEdit::setText(), which is why this
    // class needs no flag to tell its owner's writes from typing.
    connect(edit_, &QLineEdit::textEdited, this, &CreatorField::edited);
    applyColors();
}

QString CreatorField::title() const {
    return title_->text();
}

QString CreatorField::text() const {
    return edit_->text();
}

void CreatorField::setText(const QString& text) {
    if (edit_->text() != text)
        edit_->setText(text);
}

// Reads the theme at this widget but sets the palette on the line edit alone. The transparent base
// leaves the box's fill visible, and selected text keeps its ordinary colour because the highlight
// is only a 45% accent tint.
void CreatorField::applyColors() {
    const ThemeContext theme = ThemeScope::context(this);
    QPalette palette = edit_->palette();
    const QColor text = theme.color(CreatorControlStyle::fieldTextColor(theme.preset()));
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, withOpacity(text, 0.45));
    palette.setColor(QPalette::Highlight, theme.system(SystemColor::accent, 0.45));
    palette.setColor(QPalette::HighlightedText, text);
    edit_->setPalette(palette);
}

void CreatorField::changeEvent(QEvent* event) {
    // A theme change reaches every widget as a palette change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColors();
    QWidget::changeEvent(event);
}

} // namespace tavrine
