#pragma once

// One running application per user. The first start holds a lock file in the user's runtime folder and
// listens on a local socket beside it; a later start finds the lock held, hands its requests to the
// running instance through the socket, and ends. A lock left by a process that died is taken over.

#include "desktop/InstanceRequest.h"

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

    // Becomes the running instance, or finds that another one runs. Needs no application object, so
    // that a second start hands its requests over without starting Qt's windowing. Throws an IoError
    // when the folder cannot hold the lock.
    Role claim();
    // The running instance takes requests from now on (with an application object). Throws an IoError
    // when the socket cannot be opened.
    void listen();

    // From a second start: hands the requests to the running instance and waits until it has acted on
    // them (it may still be starting). Throws an Error saying why when it does not answer within
    // `timeout`. Needs no application object.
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
