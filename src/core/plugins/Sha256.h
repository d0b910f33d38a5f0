#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace tavrine {

// SHA-256 over OpenSSL's digest, which uses the processor's SHA instructions where it has them:
// several times the speed of Qt's portable code on the large files a plugin package may hold.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void addData(QByteArrayView bytes);
    // The 32-byte digest; the object can't take more data afterwards.
    QByteArray result();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace tavrine
