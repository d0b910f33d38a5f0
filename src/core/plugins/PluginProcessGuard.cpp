#include "core/plugins/PluginProcessGuard.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <vector>

namespace tavrine::guard {

pid_t start(const Plan& plan) {
    std::vector<char*> argv{const_cast<char*>(plan.guard)};
    if (plan.alone)
        argv.push_back(const_cast<char*>(aloneOption));
    argv.push_back(const_cast<char*>(plan.folder));
    for (char* const* argument = plan.arguments; *argument; ++argument)
        argv.push_back(*argument);
    argv.push_back(nullptr);

    // Each descriptor goes first above all of them, then to its place, so that none is overwritten
    // before it has been moved; then every other descriptor is closed. Only the guard's copies: the
    // application's stay as they are.
    const int sources[descriptorCount] = {plan.input, plan.output, plan.error, plan.control, plan.report};
    const int above = std::max(descriptorCount, *std::max_element(sources, sources + descriptorCount) + 1);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    int error = 0;
    for (int i = 0; i < descriptorCount && error == 0; ++i)
        error = ::posix_spawn_file_actions_adddup2(&actions, sources[i], above + i);
    for (int i = 0; i < descriptorCount && error == 0; ++i)
        error = ::posix_spawn_file_actions_adddup2(&actions, above + i, i);
    if (error == 0)
        error = ::posix_spawn_file_actions_addclosefrom_np(&actions, descriptorCount);

    // Default handling of every signal and none blocked: the runner's thread blocks SIGPIPE.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    if (error == 0)
        error = ::posix_spawn(&pid, plan.guard, &actions, &attributes, argv.data(), plan.environment);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return pid;
}

} // namespace tavrine::guard
