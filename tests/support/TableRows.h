#pragma once

// Prints a table's row in a failure message as the values that tell it apart, so a failing row reads
// as its case rather than as the row's bytes. A row type gets a PrintTo beside it:
//
//     void PrintTo(const ClampCase& c, std::ostream* out) {
//         tavrine::testing::printFields(out, "selected", c.selected, "answered", c.answered);
//     }
//
// which prints `selected 3, answered 2`. Each value prints as GoogleTest prints it; QString and the
// other Qt values through QtPrinters.h.

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavrine::testing {

template <typename Value, typename... More>
void printFields(std::ostream* out, const char* label, const Value& value, const More&... more) {
    *out << label << ' ' << ::testing::PrintToString(value);
    if constexpr (sizeof...(more) > 0) {
        *out << ", ";
        printFields(out, more...);
    }
}

} // namespace tavrine::testing
