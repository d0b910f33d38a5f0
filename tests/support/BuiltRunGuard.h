#pragma once

#include "core/plugins/LocalPluginRunner.h"

#include <QString>

namespace tavrine::testing {

// The run guard this build made. Test and benchmark programs do not sit beside it, where a runner
// looks by default, so theirs are told where it is.
inline QString builtRunGuard() {
    return QStringLiteral(TAVRINE_RUN_GUARD);
}

// With `ownNamespaces` false, each run's guard runs alone, as where the system allows no namespace.
inline LocalPluginRunner::Programs programsWithBuiltGuard(bool ownNamespaces = true) {
    LocalPluginRunner::Programs programs;
    programs.guard = builtRunGuard();
    programs.ownNamespaces = ownNamespaces;
    return programs;
}

} // namespace tavrine::testing
