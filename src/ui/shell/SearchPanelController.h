#pragma once

// Owns the floating search panel: builds it with its view once, shows it near the top of the screen
// under the pointer, fades it in and out, and hands the view the action that closes it.

#include "ui/shell/FloatingSearchPanel.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <chrono>
#include <functional>
#include <memory>

namespace tavrine {

class WindowActivator;

class SearchPanelController : public QObject {
    Q_OBJECT

public:
    // Builds the panel's view; `close` is the action the view calls whenever it dismisses the panel.
    using ContentFactory = std::function<std::unique_ptr<QWidget>(std::function<void()> close)>;

    // The window fades in over 180 ms while its content comes up from 72 % over 200 ms, both easing
    // out; it fades out over 140 ms, easing in.
    static constexpr std::chrono::milliseconds fadeInDuration{180};
    static constexpr std::chrono::milliseconds contentInDuration{200};
    static constexpr double contentStartOpacity = 0.72;
    static constexpr std::chrono::milliseconds fadeOutDuration{140};
    // How long a window manager may take to give a panel already on screen the keyboard it was asked
    // for. Past that it refused (sway's "focus_on_window_activation urgent", weston): the panel is shown
    // anew, and both focus a window that appears.
    static constexpr std::chrono::milliseconds activationWait{250};

    // `closeAction` is what the view's close does (the model's: close the overlays, then the panel);
    // none makes it animate the panel out directly. `activator` may be null.
    SearchPanelController(const ContentFactory& makeContent, std::function<void()> closeAction,
                          const WindowActivator* activator, QObject* parent = nullptr);
    ~SearchPanelController() override;

    FloatingSearchPanel& panel() const { return *panel_; }

    // The panel is on screen and not on its way out.
    bool isPanelVisible() const;
    // It is visible and has the keyboard focus, as the X server says (Qt learns of a change only later,
    // and may name as its focus window a panel that hid and showed again).
    bool isPanelActive() const;
    bool isFadingOut() const;

    // Places the panel, raises it and fades it in when it was hidden or fading out (which it stops, so
    // the panel stays), and gives it the focus; one already on screen that the window manager does not
    // focus within `activationWait` is shown anew.
    void show();
    // Fades the panel out and hides it; at once when motion is reduced. Does nothing when it is hidden.
    void animateOut();

    // The curves of the platform's ease-out and ease-in timing functions.
    static const QEasingCurve& easeOut();
    static const QEasingCurve& easeIn();

signals:
    void shown();
    void hidden();

private:
    void animateIn(double fromOpacity);
    void finishHiding();
    void activate();
    bool hasKeyboardFocus() const;
    void showAnewWhenRefused();

    std::unique_ptr<FloatingSearchPanel> panel_;
    const WindowActivator* activator_;
    QVariantAnimation fadeIn_;
    QVariantAnimation fadeOut_;
    double fadeInStart_ = 0;
    QTimer activationCheck_;
};

} // namespace tavrine
