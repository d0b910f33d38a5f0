#include "ui/settings/SettingsPanel.h"

#include "ui/kit/Fonts.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/ThemedGlassPanel.h"

#include <QVBoxLayout>

namespace tavrine {

SettingsPanel::SettingsPanel(const QString& title, const QString& systemImage, QWidget* content,
                             QWidget* parent)
    : QWidget(parent)
    , heading_(new TextLabel)
    , content_(content) {
    setObjectName(u"settingsPanel:"_qs + title);
    heading_->setObjectName(u"settingsPanelTitle"_qs);
    heading_->setFont(Fonts::headline());
    heading_->setColor(AppearanceColor::system(SystemColor::primary));
    heading_->setContent(systemImage, title);
    glass_ = GlassStyle::panel(14, content);
    // Settings content spans the panel; its rows keep their own controls at the leading edge. The
    // panel's own alignment goes too: an aligned layout gives its content no more than its size hint,
    // and wrapped text that needs more lines at the panel's width would lose them.
    glass_->contentLayout()->setAlignment(content, Qt::Alignment());
    glass_->contentLayout()->setAlignment(Qt::Alignment());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(heading_);
    layout->addWidget(glass_);
}

QString SettingsPanel::title() const {
    return heading_->text();
}

QString SettingsPanel::systemImage() const {
    return heading_->symbol();
}

void SettingsPanel::setSystemImage(const QString& systemImage) {
    if (systemImage != heading_->symbol())
        heading_->setContent(systemImage, heading_->text());
}

QVBoxLayout* settingsColumn(QWidget* host, int spacing) {
    host->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace tavrine
