#pragma once

// Whether a compositing manager runs on the X screen: only then do the translucent pixels of a window
// show what lies behind it. Without one they reach the screen as they are, so transparent parts are
// black. The answer follows the manager's selection (`_NET_WM_CM_S<screen>`): its owner appearing,
// going away or its client ending is reported at once. Off X11 (Wayland, the offscreen platform) a
// window is always composited.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

namespace tavrine {

class CompositorWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit CompositorWatch(QObject* parent = nullptr);
    ~CompositorWatch() override;

    bool composited() const { return composited_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void compositedChanged(bool composited);

private:
    void refresh();

    bool composited_ = true;
    std::uint32_t selection_ = 0;      // the selection's atom; 0 off X11
    std::uint8_t selectionNotify_ = 0; // the event type of the selection's owner changes
};

} // namespace tavrine
