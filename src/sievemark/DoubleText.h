#pragma once

#include <string>

namespace sievemark {

// The shortest decimal text that reads back as the same double, with a fractional part for whole values:
// "1.0", "1.5", "0.003", "-0.0". Values below 1e-4 or from 2^53 up use exponent form ("1e-05", "1.5e+16");
// the rest are "nan", "inf" and "-inf".
std::string doubleText(double value);

// The shortest JSON number text that reads back as the same double: as doubleText, without the ".0" of whole
// values ("1", "0.003", "1e-05"). Only finite values have one; the caller checks.
std::string doubleJsonText(double value);

} // namespace sievemark
