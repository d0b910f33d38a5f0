#pragma once

// Precompiled for every target built with precompiled headers (see tavrine_use_pch): the standard
// headers most files include. Only headers that rarely change belong here, never the project's own:
// a change to any of them rebuilds everything.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
