/*
 * Stacks a heading over a glass panel and places the given widget inside that panel.
 */
#include "ui/settings/plugins/PluginPagePanel.h"

#include "ui/creator/CreatorLabel.h"
#include "ui/panel/PanelFonts.h"
#include "ui/theme/ThemedGlassPanel.h"

#include <QVBoxLayout>

namespace tavrine {
namespace {

constexpr int headingSpacing = 12;
constexpr qreal panelRadius = 14;

} // namespace

PluginPagePanel::PluginPagePanel(const QString& title, const QString& symbol, QWidget* content,
                                 QWidget* parent)
    : QWidget(parent)
    , heading_(new CreatorLabel(symbol, title, PanelFonts::headline(),
                                AppearanceColor::system(SystemColor::primary)))
    , panel_(GlassStyle::panel(panelRadius, nullptr))
    , content_(content) {
    setObjectName(u"settingsPanel:"_qs + title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(headingSpacing);
    layout->addWidget(heading_);
    layout->addWidget(panel_);
    // An empty alignment lets the content fill the space it is given instead of keeping to one
    // edge.
    panel_->contentLayout()->setAlignment(Qt::Alignment());
    // The layout gives the content a new parent, so it is destroyed along with the panel and the
    // caller must not delete it separately.
    panel_->contentLayout()->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString PluginPagePanel::title() const {
    return heading_->text();
}

QString PluginPagePanel::symbol() const {
    return heading_->symbol();
}

} // namespace tavrine
