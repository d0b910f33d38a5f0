#include "ui/settings/plugins/PluginOutputBlock.h"

#include "ui/kit/FilledBox.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace tavrine {
namespace {

// Keeps the text view's colours on the theme where it is drawn.
class OutputText : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void paintEvent(QPaintEvent* event) override {
        const QColor text = ThemeScope::context(this).system(SystemColor::primary);
        if (palette().color(QPalette::Text) != text) {
            QPalette colors = palette();
            colors.setColor(QPalette::Text, text);
            colors.setColor(QPalette::Base, Qt::transparent);
            setPalette(colors);
        }
        QPlainTextEdit::paintEvent(event);
    }
};

} // namespace

PluginOutputBlock::PluginOutputBlock(const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , view_(new OutputText) {
    setObjectName(u"outputBlock:"_qs + title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new TextLabel({}, title, Fonts::caption2(FontWeight::bold),
                                    AppearanceColor::system(SystemColor::secondary)));
    auto* box = new FilledBox(AppearanceColor::system(SystemColor::primary, 0.05), 8, 8);
    view_->setReadOnly(true);
    view_->setPlainText(text);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setFont(Fonts::system(10, FontWeight::regular, FontDesign::monospaced));
    view_->document()->setDocumentMargin(0);
    view_->viewport()->setAutoFillBackground(false);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->contentLayout()->addWidget(view_);
    column->addWidget(box);
    // The view learns that a line is wider than itself only when it lays itself out: the bar it
    // then shows must add to the block's height, not take a line's place.
    connect(view_->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &PluginOutputBlock::fitHeight);
    fitHeight();
}

void PluginOutputBlock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeight();
}

void PluginOutputBlock::fitHeight() {
    // As tall as its lines (the view counts a line as shown when a pixel is left below it), plus the
    // sideways scroll bar when a line is wider than the block.
    const QAbstractTextDocumentLayout* lines = view_->document()->documentLayout();
    qreal textHeight = 0;
    for (QTextBlock block = view_->document()->begin(); block.isValid(); block = block.next())
        textHeight += lines->blockBoundingRect(block).height();
    int height = int(std::ceil(textHeight)) + 2;
    const QScrollBar* sideways = view_->horizontalScrollBar();
    if (sideways->maximum() > sideways->minimum())
        height += view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sideways);
    view_->setFixedHeight(height);
}

} // namespace tavrine
