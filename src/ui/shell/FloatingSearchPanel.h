#pragma once

// The search panel's window: frameless, translucent, above other windows, without a taskbar entry,
// on every desktop, 760 by 520 px. It hosts the panel's view and can be dragged by an 18-px band
// along its edges (a press there never reaches the view).

#include <QPoint>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

namespace tavrine {

class FloatingSearchPanel : public QWidget {
public:
    static constexpr QSize panelSize{760, 520};
    static constexpr int dragInset = 18;

    explicit FloatingSearchPanel(QWidget* parent = nullptr);
    ~FloatingSearchPanel() override;

    // The panel's view, filling the window; replaces any earlier one.
    void setContent(std::unique_ptr<QWidget> content);
    QWidget* content() const { return content_; }

    // Whether a press at `point` (window coordinates) moves the window: it lies within `dragInset` of
    // an edge.
    static bool isInDragBand(QPoint point, QSize size);

    // Sets the desktop hints that Qt has no words for; call before every show, once the panel has its
    // place. Under weston the hidden panel's native window is made anew there (its id changes).
    void prepareToShow();
    // Repeats them to the window manager once the window is mapped.
    void confirmShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void catchUpActivation();

    QWidget* content_ = nullptr;
    // Where the pointer grabbed the window, while the window is moved by hand (no system move).
    std::optional<QPoint> dragOffset_;
};

} // namespace tavrine
