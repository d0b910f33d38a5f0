#include "desktop/HotKeyListener.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// A notice crosses the server as five numbers and comes back whole: the focus before the press (any
// window, any way back), every state bit and the press's number.
TEST(HotKeyNoticeTest, ANoticeComesBackAsItWasSent) {
    const HotKeyNotice notices[] = {
        {HotKeyNotice::Kind::press, 1234, 65, 0x0005, 1, x11::InputFocus{0x600006, 2}},
        {HotKeyNotice::Kind::press, 0xffffffff, 255, 0xffff, 0xffffffff, x11::InputFocus{0, 0}},
        {HotKeyNotice::Kind::press, 7, 8, 0x2045, 3, std::nullopt},
        {HotKeyNotice::Kind::release, 99, 65, 0x0001, 2, std::nullopt},
        {HotKeyNotice::Kind::ping, 0xfffffff0, 0, 0, 17, std::nullopt},
    };
    for (const HotKeyNotice& notice : notices)
        EXPECT_EQ(HotKeyNotice::decode(notice.encode()), notice) << "press " << notice.press;
}

TEST(HotKeyNoticeTest, AMessageOfAnotherKindIsNoNotice) {
    EXPECT_FALSE(HotKeyNotice::decode({0, 1, 2, 3, 4}));
    EXPECT_FALSE(HotKeyNotice::decode({4, 1, 2, 3, 4}));
}

} // namespace
} // namespace tavrine
