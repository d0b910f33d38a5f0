#pragma once

// The few pieces of the D-Bus wire protocol that the start-up's look at the session bus needs: the
// client's first authentication line, method calls with string and integer arguments, and a reader
// that cuts the bytes coming back into messages and tells which call each reply answers. Nothing
// here touches a socket.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace tavrine::buswire {

// The NUL byte every client begins with, then AUTH EXTERNAL with the user id written in hexadecimal
// ASCII digits, as libdbus sends it.
QByteArray authExternal(std::uint32_t uid);

struct MethodCall {
    QString destination;
    QString path;
    QString interface;
    QString member;
    QList<std::variant<QString, std::uint32_t>> arguments;
    // A service that is not running is not started for this call: the bus answers for it at once.
    bool noAutoStart = false;
};

// The call as one little-endian message with the serial `serial` (not 0).
QByteArray encode(const MethodCall& call, std::uint32_t serial);

enum class MessageType : std::uint8_t { methodCall = 1, methodReturn = 2, error = 3, signal = 4 };

struct MessageHead {
    MessageType type = MessageType::signal;
    // The serial of the call a reply or an error answers.
    std::optional<std::uint32_t> replySerial;
    bool operator==(const MessageHead&) const = default;
};

// Messages of either byte order, fed in pieces as they arrive.
class MessageReader {
public:
    // The longest message the protocol allows.
    static constexpr std::uint32_t longestMessage = 1u << 27;

    void append(const QByteArray& bytes) { buffer_.append(bytes); }
    // The next whole message, once all its bytes are there.
    std::optional<MessageHead> next();
    // The bytes are no D-Bus messages; nothing more is read.
    bool failed() const { return failed_; }

private:
    QByteArray buffer_;
    bool failed_ = false;
};

} // namespace tavrine::buswire
