#pragma once

// One running application per user. The first start holds a lock file in the user's runtime folder and
// listens on a local socket beside it; a later start finds the lock held, hands its requests to the
// running instance through the socket, and ends. A lock left by a process that died is taken over.

#include "ui/shell/InstanceRequest.h"

#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace tavrine {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { primary, secondary };

    // $XDG_RUNTIME_DIR (private to the user), or Qt's per-user runtime folder when it is not set.
    static QString defaultFolder();

    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance and listens for requests, or finds that another one runs. Throws an
    // IoError when the folder cannot hold the lock or the socket.
    Role claim();

    // From a second start: hands the requests to the running instance and waits until it has acted on
    // them. Throws an Error saying why when it does not answer within `timeout`.
    void send(const QList<InstanceRequest>& requests, std::chrono::milliseconds timeout) const;

    QString socketPath() const;
    QString lockPath() const;

signals:
    // A request from a later start, on the main thread.
    void requested(const tavrine::InstanceRequest& request);

private:
    void accept();

    QString folder_;
    QLockFile lock_;
    QLocalServer server_;
};

} // namespace tavrine
