/*
 * Lays a selectable text over a rounded background that the block paints itself, with the border
 * as a separate child on top. The colours come from the theme's preset through followTheme, which
 * runs at construction, on polish and palette events, and at each paint.
 */
#include "ui/detail/CodeBlock.h"

#include "core/appearance/CodeBlockColors.h"
#include "ui/kit/Fonts.h"
#include "ui/text/SelectableText.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrine {
namespace {

// The border lies over the text: a line scrolled to the block's foot passes under it.
class CodeBlockBorder : public QWidget {
public:
    explicit CodeBlockBorder(QWidget* parent)
        : QWidget(parent) {
        // The border covers the whole block, so without this it would take the clicks and drags
        // meant for selecting text.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeContext theme = ThemeScope::context(this);
        strokeRoundedRect(painter, rect(), theme.tokens.rowCornerRadius,
                          theme.color(theme.tokens.commandStroke), StrokeStyle::inner(1));
    }
};

} // namespace

CodeBlock::CodeBlock(const QString& text, const SearchHighlight& highlight, QWidget* parent)
    : QWidget(parent)
    , text_(new SelectableText) {
    setObjectName(u"codeBlock"_qs);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height follows from the width through the layout, as wrapped text needs more lines in a
    // narrower block.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    text_->setTextFont(Fonts::system(fontSize, FontWeight::medium, FontDesign::monospaced));
    // An opaque text background would cover the rounded corners painted beneath it.
    text_->setBackgroundColor(AppearanceColor::clear());
    text_->setMaxHeight(maxHeight);
    text_->setText(text, highlight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    border_ = new CodeBlockBorder(this);
    followTheme();
}

void CodeBlock::followTheme() {
    const CodeBlockColors colors = codeBlockColors(ThemeScope::context(this).preset());
    text_->setTextColor(colors.text);
    // The text draws no background of its own, so it is told which colour lies behind it.
    text_->setBacking(colors.background);
}

bool CodeBlock::event(QEvent* event) {
    // The text colour is the theme's: taken when the block joins a themed tree and when the theme
    // changes.
    if (event->type() == QEvent::Polish || event->type() == QEvent::PaletteChange)
        followTheme();
    return QWidget::event(event);
}

void CodeBlock::paintEvent(QPaintEvent*) {
    // Taken again here so that the text colour and the fill below come from the same preset.
    followTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = rect();
    const qreal radius = theme.tokens.rowCornerRadius;
    fillRoundedRect(painter, bounds, radius, theme.color(codeBlockColors(theme.preset()).background));
}

void CodeBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The border is not in the layout, so it has to be sized by hand and kept above the text.
    border_->setGeometry(rect());
    border_->raise();
}

} // namespace tavrine
