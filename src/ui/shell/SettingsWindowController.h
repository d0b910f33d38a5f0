#pragma once

// Owns the settings window: an ordinary titled window, 640 by 780 px and not resizable, created on the
// first show and kept (closing it only hides it), centred and raised each time it is shown.

#include <QObject>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

namespace tavrine {

class WindowActivator;

class SettingsWindowController : public QObject {
public:
    static constexpr QSize windowSize{640, 780};

    // Builds the window's pages; none leaves the window empty.
    using ContentFactory = std::function<std::unique_ptr<QWidget>()>;

    explicit SettingsWindowController(ContentFactory makeContent, const WindowActivator* activator,
                                      QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // None before the first show.
    QWidget* window() const { return window_.get(); }

    void show();

private:
    ContentFactory makeContent_;
    const WindowActivator* activator_;
    std::unique_ptr<QWidget> window_;
};

} // namespace tavrine
