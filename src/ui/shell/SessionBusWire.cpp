/*
 * Builds the client's side of the D-Bus exchange as bytes and picks the replies apart again.
 * Encoding writes the body first, because its signature and length belong in the header, then the
 * header fields, and joins them behind a 16-byte fixed part. Decoding works on a buffer that grows
 * as data arrives, takes one complete message off its front at a time and keeps just the type and
 * the serial it replies to; a malformed start or an excessive length puts the reader in a failed
 * state.
 */
#include "ui/shell/SessionBusWire.h"

namespace tavrine::buswire {

namespace {

enum HeaderField : std::uint8_t {
    pathField = 1,
    interfaceField = 2,
    memberField = 3,
    replySerialField = 5,
    destinationField = 6,
    signatureField = 8,
};

constexpr std::uint8_t noAutoStartFlag = 0x2;
constexpr qsizetype fixedHeader = 16;

// Values are aligned to their size, counted from the start of the message; the header fields start at
// 16 and the body at a multiple of 8, so each part can be written from its own start.
class Writer {
public:
    void align(qsizetype boundary) {
        while (bytes.size() % boundary != 0)
            bytes.append('\0');
    }
    void byte(std::uint8_t value) { bytes.append(static_cast<char>(value)); }
    // Lowest byte first, matching the 'l' in the message's first byte: 1000 is written as E8 03 00
    // 00.
    void u32(std::uint32_t value) {
        align(4);
        for (int shift = 0; shift < 32; shift += 8)
            byte(static_cast<std::uint8_t>(value >> shift));
    }
    // The length leaves out the closing zero: "Get" becomes 03 00 00 00, its three letters and 00.
    void string(const QByteArray& text) {
        u32(static_cast<std::uint32_t>(text.size()));
        bytes.append(text);
        bytes.append('\0');
    }
    // Unlike a string, a signature has a one-byte length and so needs no alignment.
    void signature(const QByteArray& text) {
        byte(static_cast<std::uint8_t>(text.size()));
        bytes.append(text);
        bytes.append('\0');
    }

    QByteArray bytes;
};

// Rounds up to a multiple of 8: 77 gives 80, and 80 stays 80.
qsizetype alignedTo8(qsizetype offset) {
    return (offset + 7) & ~qsizetype(7);
}

} // namespace

// The protocol opens with a zero byte, and the user id goes as the hex of its decimal digits: 1000
// is sent as 31303030.
QByteArray authExternal(std::uint32_t uid) {
    return QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(uid).toHex() + "\r\n";
}

QByteArray encode(const MethodCall& call, std::uint32_t serial) {
    Writer body;
    QByteArray signature;
    for (const auto& argument : call.arguments) {
        if (const auto* text = std::get_if<QString>(&argument)) {
            body.string(text->toUtf8());
            signature.append('s');
        } else {
            body.u32(std::get<std::uint32_t>(argument));
            signature.append('u');
        }
    }

    Writer fields;
    // Each field starts on an 8-byte boundary; the padding comes before a field, so none follows
    // the last.
    const auto field = [&fields](HeaderField code, char type, const QByteArray& value) {
        fields.align(8);
        fields.byte(code);
        fields.signature(QByteArray(1, type));
        if (type == 'g')
            fields.signature(value);
        else
            fields.string(value);
    };
    field(pathField, 'o', call.path.toUtf8());
    // An empty name is not valid in D-Bus, so an optional field is left out rather than sent
    // empty.
    if (!call.interface.isEmpty())
        field(interfaceField, 's', call.interface.toUtf8());
    field(memberField, 's', call.member.toUtf8());
    if (!call.destination.isEmpty())
        field(destinationField, 's', call.destination.toUtf8());
    if (!signature.isEmpty())
        field(signatureField, 'g', signature);

    Writer message;
    message.byte('l');
    message.byte(static_cast<std::uint8_t>(MessageType::methodCall));
    message.byte(call.noAutoStart ? noAutoStartFlag : 0);
    message.byte(1); // the protocol's version
    message.u32(static_cast<std::uint32_t>(body.bytes.size()));
    message.u32(serial);
    // The length counts the fields without the padding that follows them. That padding is required
    // even when the body is empty.
    message.u32(static_cast<std::uint32_t>(fields.bytes.size()));
    message.bytes.append(fields.bytes);
    message.align(8);
    message.bytes.append(body.bytes);
    return message.bytes;
}

// An empty result means either that more bytes are needed or that the data is malformed; failed()
// tells the two apart.
std::optional<MessageHead> MessageReader::next() {
    if (failed_ || buffer_.size() < fixedHeader)
        return std::nullopt;
    const char order = buffer_[0];
    if (order != 'l' && order != 'B') {
        failed_ = true;
        return std::nullopt;
    }
    // Collects the four bytes from the most significant down, so little-endian data is read from
    // the highest offset backwards.
    const auto u32At = [this, order](qsizetype offset) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<std::uint8_t>(buffer_[offset + (order == 'l' ? 3 - i : i)]);
            value = (value << 8) | byte;
        }
        return value;
    };
    const std::uint32_t bodyLength = u32At(4);
    const std::uint32_t fieldsLength = u32At(12);
    // Without these limits an absurd length would keep the reader waiting for bytes that never
    // come.
    if (bodyLength > longestMessage || fieldsLength > longestMessage) {
        failed_ = true;
        return std::nullopt;
    }
    const qsizetype fieldsEnd = fixedHeader + fieldsLength;
    // With 61 bytes of fields and a body of 8, the fields end at 77, the body starts at 80 and the
    // message is 88 bytes long.
    const qsizetype total = alignedTo8(fieldsEnd) + bodyLength;
    if (total > longestMessage) {
        failed_ = true;
        return std::nullopt;
    }
    // Nothing is consumed yet, so the same message is looked at again once more bytes are
    // appended.
    if (buffer_.size() < total)
        return std::nullopt;

    MessageHead head;
    head.type = static_cast<MessageType>(buffer_[1]);
    // Each field: its code, a one-type signature and the value. Every field the protocol defines holds
    // one of these four types; reading stops at any other.
    qsizetype at = fixedHeader;
    while (at < fieldsEnd) {
        at = alignedTo8(at);
        if (at + 3 > fieldsEnd || buffer_[at + 1] != 1)
            break;
        const auto code = static_cast<std::uint8_t>(buffer_[at]);
        const char type = buffer_[at + 2];
        at += 4; // code, signature length, type, NUL
        if (type == 'u') {
            at = (at + 3) & ~qsizetype(3);
            if (at + 4 > fieldsEnd)
                break;
            if (code == replySerialField)
                head.replySerial = u32At(at);
            at += 4;
        } else if (type == 's' || type == 'o') {
            at = (at + 3) & ~qsizetype(3);
            if (at + 4 > fieldsEnd)
                break;
            // Skips the length, the text and its closing zero; an overlong length moves past the
            // end of the fields and stops the loop.
            at += 4 + qsizetype(u32At(at)) + 1;
        } else if (type == 'g') {
            if (at >= fieldsEnd)
                break;
            at += 1 + static_cast<std::uint8_t>(buffer_[at]) + 1;
        } else {
            break;
        }
    }
    // The whole message goes, wherever the field loop stopped, so the next call starts at a
    // message boundary.
    buffer_.remove(0, total);
    return head;
}

} // namespace tavrine::buswire
