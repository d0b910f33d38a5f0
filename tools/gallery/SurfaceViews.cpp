// The themed surfaces, borders and overlays.

#include "Gallery.h"
#include "GalleryLayout.h"

#include "ui/detail/DetailTextButton.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemedArtworkRail.h"
#include "ui/theme/ThemedBorder.h"
#include "ui/theme/ThemedCommandCapsule.h"
#include "ui/theme/ThemedGlassPanel.h"
#include "ui/theme/ThemedOverlayChrome.h"
#include "ui/theme/ThemedPanelBackground.h"
#include "ui/theme/ThemedSearchInputBackground.h"
#include "ui/theme/ThemedSearchRowBackground.h"

#include <QPainter>

namespace tavrine::gallery {
namespace {

// A label inside a surface, so readability shows.
QWidget* withText(QWidget* surface, QWidget* text, int leftMargin = 12) {
    // Building the layout on the surface installs it there, so the surface must not have a layout
    // yet. Adding the text makes it a child of the surface, which then owns it. The surface is
    // returned so that calls can be nested in sized().
    auto* layout = new QHBoxLayout(surface);
    layout->setContentsMargins(leftMargin, 0, 12, 0);
    layout->addWidget(text);
    return surface;
}

// Wraps a plain string in a label and hands it to the overload above; callers with a styled text
// widget use that one directly.
QWidget* withText(QWidget* surface, const QString& text, int leftMargin = 12) {
    return withText(surface, new QLabel(text), leftMargin);
}

// Paints the theme border in row and command style side by side.
class BorderSample : public QWidget {
public:
    explicit BorderSample(bool commandStyle, qreal radius)
        : commandStyle_(commandStyle)
        , radius_(radius) {
        setFixedSize(210, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The border is inset by 6 on each side, so the 210 by 56 sample draws it at 198 by 44.
        // Half of that height is 22, so the largest radius used below, 20, still fits. The theme
        // is looked up at paint time, so a repaint follows the scope the sample is in by then.
        paintThemedBorder(painter, QRectF(rect()).adjusted(6, 6, -6, -6), radius_, commandStyle_,
                          ThemeScope::context(this));
    }

private:
    bool commandStyle_;
    qreal radius_;
};

} // namespace

// The panel background alone, as big as a panel, with every overlay at rest.
GALLERY_VIEW_BARE(panelBackground, 620, 380) {
    auto* panel = new ThemedPanelBackground(true);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(new QLabel(u"Search, or filter with @tag"_qs));
    layout->addStretch();
    return panel;
}

GALLERY_VIEW(surfaces, 620, 470) {
    auto* rail = new ThemedArtworkRail;
    // Here the style builds the panel round its content, so withText() isn't needed. The 14 in the
    // label repeats the argument and has to change with it.
    auto* glass = GlassStyle::panel(14, new QLabel(u"Glass panel content sits 14 in"_qs));
    return column({
        caption(u"Artwork rail"_qs),
        rail,
        caption(u"Result row · search field · command capsules"_qs),
        sized(withText(new ThemedSearchRowBackground, u"git log --oneline — Result row"_qs), 560, 44),
        sized(withText(new ThemedSearchInputBackground, inputText(u"Search within filters"_qs)), 560, 40),
        row({sized(withText(new ThemedCommandCapsule(false), inputText(u"kubectl get pods -A"_qs)), 260, 36),
             sized(withText(new ThemedCommandCapsule(true), inputText(u"ls -la"_qs), 8), 120, 26),
             new DetailTextButton(u"doc.on.doc"_qs, u"Copy"_qs, DetailTextButton::Style::bordered)}),
        glass,
    });
}

GALLERY_VIEW(overlayChrome, 520, 260) {
    auto* chrome = new ThemedOverlayChrome;
    auto* layout = new QVBoxLayout(chrome);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(new QLabel(u"Overlay card"_qs));
    layout->addWidget(new QLabel(u"The detail and creator overlays sit on this chrome."_qs));
    // The stretch takes the spare height, which keeps both labels together at the top of the card.
    layout->addStretch();
    return chrome;
}

// The first row pairs each style with a moderate radius; the second goes to the extremes, 2 in row
// style and 20 in command style.
GALLERY_VIEW(borders, 600, 200) {
    return column({
        row({caption(u"row"_qs), new BorderSample(false, 13), caption(u"command"_qs),
             new BorderSample(true, 6)}),
        row({caption(u"r 2"_qs), new BorderSample(false, 2), caption(u"r 20"_qs),
             new BorderSample(true, 20)}),
    });
}

} // namespace tavrine::gallery
