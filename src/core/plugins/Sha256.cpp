/*
 * Hashes bytes piece by piece through an OpenSSL context: construct, call addData() as often as
 * needed, then result() once.
 */
#include "core/plugins/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tavrine {

struct Sha256::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(digest); }
};

Sha256::Sha256()
    : context_(std::make_unique<Context>()) {
    if (!context_->digest || EVP_DigestInit_ex(context_->digest, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available from OpenSSL");
}

// Defined here because unique_ptr needs the complete Context to delete it.
Sha256::~Sha256() = default;

void Sha256::addData(QByteArrayView bytes) {
    if (!bytes.isEmpty())
        EVP_DigestUpdate(context_->digest, bytes.data(), static_cast<size_t>(bytes.size()));
}

QByteArray Sha256::result() {
    // The buffer has room for OpenSSL's longest digest and is then cut to the length written.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->digest, reinterpret_cast<unsigned char*>(digest.data()), &length);
    digest.truncate(static_cast<qsizetype>(length));
    return digest;
}

} // namespace tavrine
