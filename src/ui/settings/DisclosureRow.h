#pragma once

// A section that opens and closes: a header button (chevron, a small semibold title over a caption)
// and the content below it, shown only while open. The owner keeps whether it is open.

#include <QAbstractButton>
#include <QWidget>

namespace tavrine {

class DisclosureChevron;

class DisclosureHeader : public QAbstractButton {
public:
    DisclosureHeader(const QString& title, const QString& caption, QWidget* parent = nullptr);
    bool expanded() const;
    void setExpanded(bool expanded);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    DisclosureChevron* chevron_;
};

class DisclosureRow : public QWidget {
    Q_OBJECT

public:
    DisclosureRow(const QString& title, const QString& caption, QWidget* content, QWidget* parent = nullptr);

    bool expanded() const;
    void setExpanded(bool expanded);
    DisclosureHeader* header() const { return header_; }
    QWidget* content() const { return content_; }

signals:
    void toggleRequested(bool expanded);

private:
    DisclosureHeader* header_;
    QWidget* content_;
};

} // namespace tavrine
