#pragma once

// Sockets that stand for a session bus in tests: a listener of the test's own, and a relay that hands
// a client what a real bus sends, late.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrine::testing {

// A listening socket of the test's own: a path, a name in the abstract namespace or a loopback port.
class Listener {
public:
    enum class Where { path, abstract, tcp };

    Listener(Where where, const QTemporaryDir& folder, int backlog = 8) {
        // The counter is shared by the listeners of the process, so two in the same folder get
        // different names; it is atomic because they may be made on different threads.
        static std::atomic<int> count = 0;
        if (where == Where::tcp) {
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The port stays 0, which makes the kernel choose a free one; getsockname then reads
            // back which it was.
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
            socklen_t length = sizeof address;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
            port_ = ntohs(address.sin_port);
        } else {
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (where == Where::path) {
                // A folder whose name needs escapes in an address.
                QDir(folder.path()).mkdir(u"a b,c"_qs);
                name_ = (folder.path() + u"/a b,c/bus-"_qs + QString::number(++count)).toLocal8Bit();
                // No terminator is copied: the zeroed struct supplies it, provided that the name
                // is shorter than sun_path.
                std::memcpy(address.sun_path, name_.constData(), std::size_t(name_.size()));
            } else {
                // Abstract names are not tied to a folder, so the process id keeps test programs
                // that run side by side apart.
                name_ =
                    "tavrine-test-bus-" + QByteArray::number(::getpid()) + "-" + QByteArray::number(++count);
                // The copy starts at the second byte, as a leading zero byte is what marks a name
                // as abstract.
                std::memcpy(address.sun_path + 1, name_.constData(), std::size_t(name_.size()));
            }
            // The extra byte is the terminator of a path or the leading zero of an abstract name.
            // The exact size matters for the latter, where each byte within the length belongs to
            // the name.
            const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(name_.size()) + 1);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
            address_ = address;
            length_ = size;
        }
        ::listen(fd_, backlog);
        where_ = where;
    }
    ~Listener() { close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int fd() const { return fd_; }
    // The shutdown comes before the close so that, on Linux, a thread blocked in accept wakes up.
    // Setting the descriptor to -1 makes a second call do nothing, such as the destructor's after
    // a test has closed the listener itself.
    void close() {
        if (fd_ >= 0) {
            ::shutdown(fd_, SHUT_RDWR);
            ::close(fd_);
            fd_ = -1;
        }
    }
    // A comma separates the keys of a D-Bus address, so commas and spaces in the path are written
    // as escapes: a b,c becomes a%20b%2cc.
    QString address() const {
        switch (where_) {
        case Where::path:
            return u"unix:path="_qs +
                   QString::fromLocal8Bit(name_).replace(u" "_qs, u"%20"_qs).replace(u","_qs, u"%2c"_qs);
        case Where::abstract:
            return u"unix:abstract="_qs + QString::fromLatin1(name_);
        case Where::tcp:
            return u"tcp:host=127.0.0.1,port="_qs + QString::number(port_);
        }
        return {};
    }
    // Fills the queue of connections nobody takes, until it turns the next one away.
    void fillQueue() {
        // Works for the two Unix kinds, as a TCP listener leaves address_ unset. The backlog must
        // be well under 64 for the queue to fill.
        for (int i = 0; i < 64; ++i) {
            // Without SOCK_NONBLOCK, connect would wait on a full queue instead of failing.
            const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // Stored before connecting, so releaseQueue also closes the socket that was turned
            // away.
            waiting_.push_back(waiting);
            if (::connect(waiting, reinterpret_cast<sockaddr*>(&address_), length_) != 0)
                break;
        }
    }
    void releaseQueue() {
        for (const int fd : waiting_)
            ::close(fd);
        waiting_.clear();
    }

private:
    Where where_ = Where::path;
    int fd_ = -1;
    int port_ = 0;
    QByteArray name_;
    sockaddr_un address_{};
    socklen_t length_ = 0;
    std::vector<int> waiting_;
};

// Stands between one client and a real bus, and hands the client what the bus sends `delay` late,
// piece by piece.
class SlowRelay {
public:
    SlowRelay(const QString& busAddress, std::chrono::milliseconds delay)
        : listener_(Listener::Where::path, folder_)
        , delay_(delay) {
        // Keeps what lies between path= and the next comma: unix:path=/run/bus,guid=1 gives
        // /run/bus.
        upstream_ = busAddress.section(u"path="_qs, 1).section(u',', 0, 0).toLocal8Bit();
        // The thread starts last because serve reads upstream_.
        relay_ = std::thread([this] { serve(); });
    }
    ~SlowRelay() {
        // The flag has to be set before the join. The thread sees it after a poll of at most 50
        // ms, or later if it is in the middle of a delay.
        stop_ = true;
        relay_.join();
    }
    // Usable as soon as the relay is constructed: the listener already listens, so an early client
    // waits in its queue.
    QString address() const { return listener_.address(); }

private:
    void serve() {
        pollfd incoming{listener_.fd(), POLLIN, 0};
        while (!stop_ && ::poll(&incoming, 1, 50) != 1) {
        }
        if (stop_)
            return;
        const int client = ::accept(listener_.fd(), nullptr, nullptr);
        const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, upstream_.constData(), std::size_t(upstream_.size()));
        ::connect(bus, reinterpret_cast<sockaddr*>(&address), sizeof address);
        char bytes[65536];
        while (!stop_) {
            pollfd ends[2] = {{client, POLLIN, 0}, {bus, POLLIN, 0}};
            if (::poll(ends, 2, 50) <= 0)
                continue;
            // Any event counts, not just readable data, so a hang-up also leads to a read, whose
            // result of 0 ends the loop.
            if (ends[0].revents) {
                const ssize_t count = ::read(client, bytes, sizeof bytes);
                if (count <= 0)
                    break;
                (void)::send(bus, bytes, std::size_t(count), MSG_NOSIGNAL);
            }
            if (ends[1].revents) {
                const ssize_t count = ::read(bus, bytes, sizeof bytes);
                if (count <= 0)
                    break;
                // One thread serves both directions, so the client's own bytes wait during this
                // sleep too. Each piece read costs a full delay: three pieces at 100 ms take at
                // least 300 ms.
                std::this_thread::sleep_for(delay_);
                (void)::send(client, bytes, std::size_t(count), MSG_NOSIGNAL);
            }
        }
        ::close(client);
        ::close(bus);
    }

    // Declared before listener_, whose constructor creates its socket in this folder; destruction
    // runs in the opposite order.
    QTemporaryDir folder_;
    Listener listener_;
    std::chrono::milliseconds delay_;
    QByteArray upstream_;
    std::atomic<bool> stop_ = false;
    std::thread relay_;
};

} // namespace tavrine::testing
