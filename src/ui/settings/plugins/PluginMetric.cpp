#include "ui/settings/plugins/PluginMetric.h"

#include "ui/creator/CreatorLabel.h"
#include "ui/panel/PanelFonts.h"
#include "ui/settings/plugins/PluginFilledBox.h"

#include <QVBoxLayout>

namespace tavrine {

PluginMetric::PluginMetric(const QString& icon, const QString& label, QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , text_(new CreatorLabel(icon, {}, PanelFonts::caption(),
                             AppearanceColor::system(SystemColor::secondary))) {
    setObjectName(u"metric:"_qs + label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* capsule = new PluginFilledBox(AppearanceColor::system(SystemColor::primary, 0.06), 999, 0);
    capsule->contentLayout()->setContentsMargins(8, 5, 8, 5);
    capsule->contentLayout()->addWidget(text_);
    layout->addWidget(capsule);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PluginMetric::setValue(const QString& value) {
    text_->setText(value + u' ' + label_);
    updateGeometry();
}

QString PluginMetric::text() const {
    return text_->text();
}

} // namespace tavrine
