#include "core/text/Uuid.h"

#include <QUuid>

#include <array>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <sys/random.h>

namespace tavrine {
namespace {

// Random bytes from the kernel, fetched 256 ids at a time: an import makes one id per entry and
// per variant, and one getrandom call per id (or RDRAND, which QUuid uses and which is slow on
// some CPUs and virtual machines) costs more than formatting the text.
struct RandomPool {
    std::array<unsigned char, 16 * 256> bytes;
    std::size_t used = sizeof(bytes);
};

thread_local RandomPool pool;

// A forked child must not hand out the bytes its parent will also use.
void discardPoolInChild() {
    pool.used = sizeof(pool.bytes);
}

bool fill(RandomPool& p) {
    std::size_t got = 0;
    while (got < sizeof(p.bytes)) {
        const ssize_t n = ::getrandom(p.bytes.data() + got, sizeof(p.bytes) - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    p.used = 0;
    return true;
}

} // namespace

QString newUuidText() {
    static std::once_flag atFork;
    std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, discardPoolInChild); });
    if (pool.used == sizeof(pool.bytes) && !fill(pool))
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    unsigned char id[16];
    std::copy_n(pool.bytes.data() + pool.used, 16, id);
    pool.used += 16;
    id[6] = static_cast<unsigned char>((id[6] & 0x0F) | 0x40); // version 4: random
    id[8] = static_cast<unsigned char>((id[8] & 0x3F) | 0x80); // the RFC 4122 variant

    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        *out++ = hex[id[i] >> 4];
        *out++ = hex[id[i] & 0x0F];
    }
    return text;
}

} // namespace tavrine
