/*
 * Shows a count and its word as one label in a capsule that keeps to the size of its text.
 */
#include "ui/settings/plugins/PluginMetric.h"

#include "model/CountedNoun.h"
#include "ui/kit/FilledBox.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"

#include <QVBoxLayout>

namespace tavrine {

// Without a singular form `label` serves for one as well: "installed" alone gives "1 installed".
// The text stays empty until the first setCount().
PluginMetric::PluginMetric(const QString& icon, const QString& label, const QString& singularLabel,
                           QWidget* parent)
    : QWidget(parent)
    , label_(label)
    , singularLabel_(singularLabel.isEmpty() ? label : singularLabel)
    , text_(new TextLabel(icon, {}, Fonts::caption(), AppearanceColor::system(SystemColor::secondary))) {
    setObjectName(u"metric:"_qs + label);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* capsule = new FilledBox(AppearanceColor::system(SystemColor::primary, 0.06), 999, 0);
    capsule->contentLayout()->setContentsMargins(8, 5, 8, 5);
    capsule->contentLayout()->addWidget(text_);
    layout->addWidget(capsule);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PluginMetric::setCount(std::int64_t count) {
    text_->setText(countedNoun(count, singularLabel_, label_));
    // The size policy is fixed, so the surrounding layout must be told that the preferred size may
    // have changed.
    updateGeometry();
}

QString PluginMetric::text() const {
    return text_->text();
}

} // namespace tavrine
