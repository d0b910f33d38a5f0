/*
 * Stacks a heading label over a glass panel and puts the caller's content into the panel's layout.
 * The title and symbol are read back from the heading label, so there is no second copy to keep in
 * step.
 */
#include "ui/creator/CreatorSection.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/ThemedGlassPanel.h"

#include <QVBoxLayout>

namespace tavrine {
namespace {

constexpr int headingSpacing = 8;
constexpr qreal panelRadius = 12;

} // namespace

CreatorSection::CreatorSection(const QString& title, const QString& symbol, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , heading_(new TextLabel(symbol, title, Fonts::caption(FontWeight::bold),
                             AppearanceColor::system(SystemColor::secondary)))
    , panel_(GlassStyle::panel(panelRadius, nullptr)) {
    // The object name carries the title, so a section can be looked up by the heading it shows.
    setObjectName(u"section:"_qs + title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(headingSpacing);
    layout->addWidget(heading_);
    layout->addWidget(panel_);
    // The content takes the panel's whole width.
    panel_->contentLayout()->setAlignment(Qt::Alignment());
    panel_->contentLayout()->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString CreatorSection::title() const {
    return heading_->text();
}

QString CreatorSection::symbol() const {
    return heading_->symbol();
}

void CreatorSection::setHeading(const QString& title, const QString& symbol) {
    heading_->setContent(symbol, title);
    // Renamed along with the heading; otherwise a lookup by name would still go by the old title.
    setObjectName(u"section:"_qs + title);
}

} // namespace tavrine
