// A question asked again and again of a service that never answers (a tray's watcher that hangs while
// the icon is offered to it for the whole session) keeps only its latest copies awaited.

#include "desktop/DBusQuestion.h"

#include "support/PrivateBus.h"

#include <dbus/dbus.h>

#include <gtest/gtest.h>

namespace tavrine {
namespace {

TEST(DBusQuestionTest, AQuestionNeverAnsweredKeepsOnlyItsLatestCopies) {
    testing::PrivateBus bus;
    if (!bus.running())
        GTEST_SKIP() << "dbus-daemon is missing";
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(bus.address().toUtf8().constData(), &error);
    ASSERT_NE(connection, nullptr) << error.message;
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    ASSERT_TRUE(dbus_bus_register(connection, &error)) << error.message;
    // Asked of the connection itself, which never reads its socket here: no copy is ever answered.
    const char* self = dbus_bus_get_unique_name(connection);
    {
        DBusQuestion question;
        for (int minute = 0; minute < 200; ++minute)
            question.ask(connection, dbus_message_new_method_call(self, "/Hung", "org.example.Hung", "Ask"));
        EXPECT_TRUE(question.asked());
        EXPECT_FALSE(question.answered());
        EXPECT_LE(question.copies(), DBusQuestion::mostCopies);
    }
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

} // namespace
} // namespace tavrine
