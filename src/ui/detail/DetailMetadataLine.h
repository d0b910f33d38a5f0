#pragma once

// The line under the entry's name: its topics, its tags and its path, side by side and centred
// vertically. When they do not all fit, the path keeps enough room to stay readable and the
// others are cut first (see metadataWidths).

#include <QWidget>

namespace tavrine {

class DetailMetadataLine : public QWidget {
public:
    // Each part becomes a child; `topics` and `tags` may be absent.
    DetailMetadataLine(QWidget* topics, QWidget* tags, QWidget* path, int spacing, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QWidget* topics_;
    QWidget* tags_;
    QWidget* path_;
    int spacing_;
};

} // namespace tavrine
