/*
 * Lets one process hold a folder's lock and take requests from others over a local socket. claim
 * settles the role; the primary then calls listen, while a secondary calls send, which writes its
 * requests and waits for one answer line each. accept serves those connections from the event
 * loop, emitting each decoded line as a signal before replying.
 */
#include "desktop/SingleInstance.h"

#include "core/Error.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace tavrine {

namespace {

// The newline is part of the answer, because send compares the whole line as read.
const QByteArray acknowledged = "ok\n";
const QByteArray refused = "unknown request\n";
constexpr qint64 longestLine = 64 * 1024;

} // namespace

QString SingleInstance::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
    , lock_(QDir(folder_).filePath(u"tavrine.lock"_qs)) {
    // A live process keeps its lock however long it runs; only a dead one's is stale.
    lock_.setStaleLockTime(0);
    // Must be set before listen creates the socket, or it has no effect on it.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() {
    // Closes while lock_ is still held, as members are destroyed after this body.
    server_.close();
}

QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(u"tavrine.socket"_qs);
}

QString SingleInstance::lockPath() const {
    return lock_.fileName();
}

SingleInstance::Role SingleInstance::claim() {
    if (folder_.isEmpty() || !QDir().mkpath(folder_))
        throw IoError(u"The runtime folder %1 cannot be created."_qs.arg(folder_));
    // Zero means no waiting. Only a lock held elsewhere makes this process secondary; other
    // failures throw.
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError)
            return Role::secondary;
        throw IoError(u"The lock file %1 cannot be created."_qs.arg(lock_.fileName()));
    }
    return Role::primary;
}

// Call only after claim returned primary; otherwise this would remove a running instance's socket
// file.
void SingleInstance::listen() {
    // Holding the lock, any socket file left behind belongs to an instance that is gone.
    QLocalServer::removeServer(socketPath());
    if (!server_.listen(socketPath()))
        throw IoError(u"The socket %1 cannot be opened: %2"_qs.arg(socketPath(), server_.errorString()));
}

void SingleInstance::send(const QList<InstanceRequest>& requests, std::chrono::milliseconds timeout) const {
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    // The running instance may still be starting: its socket appears right after its lock.
    for (;;) {
        socket.connectToServer(socketPath());
        // At least 1 ms, so a spent deadline still allows one short attempt before the expiry
        // check.
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            throw Error(u"The running tavrine does not answer on %1."_qs.arg(socketPath()));
        QThread::msleep(50);
    }
    for (const InstanceRequest& request : requests)
        socket.write(encodeRequest(request));
    socket.flush();
    // One read can bring several answers, so lines are counted: three requests need three. An
    // empty list skips the loop.
    for (qsizetype answered = 0; answered < requests.size();) {
        if (!socket.canReadLine() &&
            !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            throw Error(u"The running tavrine did not answer in time."_qs);
        while (socket.canReadLine()) {
            const QByteArray answer = socket.readLine();
            if (answer != acknowledged)
                throw Error(u"The running tavrine refused the request: %1"_qs.arg(
                    QString::fromUtf8(answer.trimmed())));
            ++answered;
        }
    }
    socket.disconnectFromServer();
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line stays buffered until a later readyRead completes it.
            while (socket->canReadLine()) {
                const std::optional<InstanceRequest> request = decodeRequest(socket->readLine());
                if (request)
                    emit requested(*request);
                // Written after the signal, so directly connected slots have run before the sender
                // sees the answer.
                socket->write(request ? acknowledged : refused);
            }
            // A request is one short line; anything longer is not from a tavrine.
            if (socket->bytesAvailable() > longestLine)
                socket->abort();
            else
                socket->flush();
        });
    }
}

} // namespace tavrine
