/*
 * Scans the kernel's text status of the calling process for one field and returns its number.
 */
#include "support/MeasuredChild.h"

#include <cstring>

namespace tavrine::bench {

long statusKilobytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kilobytes = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            kilobytes = std::strtol(line + length, nullptr, 10);
    std::fclose(status);
    return kilobytes;
}

} // namespace tavrine::bench
