/*
 * Lays out the sheet for one legal document and paints the surface behind it. The constructor
 * takes title, subtitle, symbol and text from the LegalDocument value, loads the text before the
 * sheet is shown, and stacks header, divider and text without margins so that the divider runs
 * from edge to edge. The text area is made transparent, so the single background filled by
 * paintEvent shows behind header and text alike. The close button only forwards to the done
 * signal; closing is up to whoever presents the content.
 */
#include "ui/settings/LegalDocumentView.h"

#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/ScrollBar.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/SettingsDivider.h"
#include "ui/theme/ResourceLocator.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavrine {
namespace {

// The document's symbol in a tinted circle.
class DocumentSymbol : public QWidget {
public:
    explicit DocumentSymbol(const QString& symbol)
        : symbol_(symbol) {
        // Equal sides keep the ellipse drawn over rect() a circle.
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The theme is looked up at each paint, so a repaint is enough to pick up new colours.
        const ThemeContext theme = ThemeScope::context(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.system(SystemColor::accent, 0.16));
        painter.drawEllipse(QRectF(rect()));
        SymbolRegistry::paintAtFontSize(painter, QRectF(rect()), symbol_, 17, SymbolWeight::bold,
                                        theme.system(SystemColor::accent));
    }

private:
    QString symbol_;
};

} // namespace

LegalDocumentView::LegalDocumentView(LegalDocument document, QWidget* parent)
    : SheetContent(parent)
    , document_(document)
    , text_(new QPlainTextEdit)
    , close_(new SymbolButton(u"xmark"_qs, 12, FontWeight::bold, QSize(26, 26))) {
    setObjectName(u"legalDocument:"_qs + rawValue(document));
    setFixedSize(sheetSize);

    auto* title = new QLabel(tavrine::title(document));
    // Plain text, so that the label does not guess at markup in the title.
    title->setTextFormat(Qt::PlainText);
    title->setFont(Fonts::system(20, FontWeight::bold, FontDesign::rounded));
    auto* caption = new TextLabel({}, subtitle(document), Fonts::caption(),
                                  AppearanceColor::system(SystemColor::secondary));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(caption);

    close_->setObjectName(u"legalClose"_qs);
    close_->setColor(AppearanceColor::system(SystemColor::primary));
    close_->setControlBackground(false);
    close_->setToolTip(u"Close"_qs);
    close_->setAccessibleName(u"Close"_qs);
    connect(close_, &QAbstractButton::clicked, this, &SheetContent::done);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(18, 18, 18, 18);
    header->setSpacing(12);
    header->addWidget(new DocumentSymbol(symbol(document)), 0, Qt::AlignVCenter);
    header->addLayout(titles);
    // The stretch takes the spare width and holds the close button at the trailing edge.
    header->addStretch();
    header->addWidget(close_, 0, Qt::AlignVCenter);

    text_->setObjectName(u"legalText"_qs);
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(Fonts::system(11, FontWeight::regular, FontDesign::monospaced));
    text_->setPlainText(legalDocumentText(document, ResourceLocator::root()));
    // setReadOnly leaves selection by mouse alone, so this has to follow it to let the keyboard
    // select as well.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setVerticalScrollBar(new ScrollBar(Qt::Vertical, text_));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->document()->setDocumentMargin(18);
    text_->viewport()->setAutoFillBackground(false);
    // Only the base goes: its text keeps the sheet's palette, which a style sheet would replace with the
    // application's (black text on a dark sheet).
    QPalette palette = text_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    text_->setPalette(palette);
    ringWhileFocused(text_, 0);
    // Read only: Tab leaves it, as it leaves any control.
    text_->setTabChangesFocus(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(new SettingsDivider(0.55));
    // Only the text has a stretch factor: it gets whatever height the header and the divider leave
    // of the sheet's fixed 560.
    layout->addWidget(text_, 1);
}

void LegalDocumentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeContext theme = ThemeScope::context(this);
    // The regular material: the window background, nearly opaque.
    painter.fillRect(rect(), theme.system(SystemColor::windowBackground));
}

} // namespace tavrine
