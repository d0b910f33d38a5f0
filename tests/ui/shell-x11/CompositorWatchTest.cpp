// The compositing manager's selection on a virtual X server, claimed and given up by clients of the
// test's own (nothing composites there: a client's claim is all the watch looks at).

#include "desktop/CompositorWatch.h"
#include "desktop/X11Connection.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// Another client of the X server, which may own the compositing manager's selection.
class ForeignClient {
public:
    ForeignClient()
        : connection_(xcb_connect(nullptr, nullptr)) {}
    ~ForeignClient() { disconnect(); }

    bool connected() const { return connection_ && !xcb_connection_has_error(connection_); }

    // Owns the selection through a window of its own.
    void claim() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection_, window_, selection(), XCB_CURRENT_TIME);
        sync();
    }
    // Gives it up by setting no owner.
    void release() {
        xcb_set_selection_owner(connection_, XCB_NONE, selection(), XCB_CURRENT_TIME);
        sync();
    }
    // Ends the owning window.
    void destroyWindow() {
        xcb_destroy_window(connection_, window_);
        sync();
    }
    // Ends the client.
    void disconnect() {
        if (connection_)
            xcb_disconnect(connection_);
        connection_ = nullptr;
    }

private:
    xcb_atom_t selection() {
        const std::string name = "_NET_WM_CM_S" + std::to_string(x11::screenNumber());
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // Waits until the server has done what was asked.
    void sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
};

class CompositorWatchX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!x11::connection())
            GTEST_SKIP() << "not on an X server";
    }

    static bool becomes(const CompositorWatch& watch, bool composited) {
        return QTest::qWaitFor([&] { return watch.composited() == composited; }, 3000);
    }
};

TEST_F(CompositorWatchX11Test, FollowsTheClaimOnTheScreenAsItComesAndGoes) {
    CompositorWatch watch;
    EXPECT_FALSE(watch.composited()) << "a bare virtual X server has no compositing manager";
    QSignalSpy changes(&watch, &CompositorWatch::compositedChanged);

    struct Ending {
        const char* name;
        void (*end)(ForeignClient&);
    };
    for (const Ending& ending : {
             Ending{"the owner gives the selection up", [](ForeignClient& client) { client.release(); }},
             Ending{"the owner's window ends", [](ForeignClient& client) { client.destroyWindow(); }},
             Ending{"the owner's client ends", [](ForeignClient& client) { client.disconnect(); }},
         }) {
        ForeignClient manager;
        ASSERT_TRUE(manager.connected());
        manager.claim();
        EXPECT_TRUE(becomes(watch, true)) << ending.name << ": the claim is not seen";
        ending.end(manager);
        EXPECT_TRUE(becomes(watch, false)) << ending.name << ": still composited";
    }
    ASSERT_EQ(changes.size(), 6);
    for (qsizetype i = 0; i < changes.size(); ++i)
        EXPECT_EQ(changes[i].at(0).toBool(), i % 2 == 0) << "change " << i;
}

TEST_F(CompositorWatchX11Test, AWatchStartedUnderACompositorSaysSoAtOnce) {
    ForeignClient manager;
    ASSERT_TRUE(manager.connected());
    manager.claim();
    CompositorWatch watch;
    EXPECT_TRUE(watch.composited());
    manager.disconnect();
    EXPECT_TRUE(becomes(watch, false));
}

} // namespace
} // namespace tavrine
