#pragma once

// What a second start of the application asks of the running one, one JSON object per line on the
// instance socket: {"request":"show"}, {"request":"toggle"}, {"request":"library","path":"/abs/dir"}.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tavrine {

struct InstanceRequest {
    enum class Kind {
        show,          // show the search panel
        toggle,        // show it, or hide it when it is shown with the focus (panelToggle)
        chooseLibrary, // make `path` the library, as the menu's import does
    };

    Kind kind = Kind::show;
    QString path;

    friend bool operator==(const InstanceRequest&, const InstanceRequest&) = default;
};

// What a toggle request does to the search panel.
enum class PanelToggle { show, hide };

// A toggle hides only the panel the user is at: shown, with the focus. One shown behind another window
// (which has the focus) comes forward with the focus instead, so that a press always brings it to hand.
PanelToggle panelToggle(bool panelShown, bool panelActive);

// The request's line, ending in "\n".
QByteArray encodeRequest(const InstanceRequest& request);
// None for a line that is not one of the requests above.
std::optional<InstanceRequest> decodeRequest(QByteArrayView line);

} // namespace tavrine
