#pragma once

#include <exception>

namespace tavrine {

// Whether an error says the disk refused a write (full, over quota, read-only or failing), whether a
// file's write or SQLite's gave it: the work can succeed once the disk takes writes again, and it says
// nothing about what was being written.
bool isDiskFailure(const std::exception& error);

} // namespace tavrine
