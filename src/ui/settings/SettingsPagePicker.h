#pragma once

// The settings window's segmented page switch: one segment per page, its symbol and title, the chosen
// one filled. Choosing a segment asks for that page; the picker shows whatever page it is told.

#include "model/settings/SettingsPage.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace tavrine {

class SettingsPageSegment : public QAbstractButton {
public:
    SettingsPageSegment(SettingsPage page, QWidget* parent = nullptr);
    SettingsPage page() const { return page_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor ringFill(const ThemeContext& theme) const;

    SettingsPage page_;
};

class SettingsPagePicker : public QWidget {
    Q_OBJECT

public:
    explicit SettingsPagePicker(const QList<SettingsPage>& pages, QWidget* parent = nullptr);

    void setSelectedPage(SettingsPage page);
    SettingsPage selectedPage() const { return selected_; }
    SettingsPageSegment* segment(SettingsPage page) const;
    QList<SettingsPageSegment*> segments() const { return segments_; }

signals:
    void pageRequested(SettingsPage page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<SettingsPageSegment*> segments_;
    SettingsPage selected_ = SettingsPage::general;
};

} // namespace tavrine
