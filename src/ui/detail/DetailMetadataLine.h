#pragma once

// The line under the entry's name: its topics, its tags and its path, side by side and centred
// vertically. When they do not all fit, the path keeps enough room to stay readable (see
// metadataWidths) and is cut in its middle; the topics and the tags wrap in the room left to them,
// so they always show whole.

#include <QWidget>

namespace tavrine {

class TextLabel;

class DetailMetadataLine : public QWidget {
public:
    // Each part becomes a child; `topics` and `tags` may be absent. They are set to wrap.
    DetailMetadataLine(TextLabel* topics, TextLabel* tags, TextLabel* path, int spacing,
                       QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placed;
    Placed place(int width) const;
    void layOut();

    TextLabel* topics_;
    TextLabel* tags_;
    TextLabel* path_;
    int spacing_;
};

} // namespace tavrine
