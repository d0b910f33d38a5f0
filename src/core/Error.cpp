/*
 * Holds an error's text as QString and as UTF-8 for what().
 */
#include "core/Error.h"

namespace tavrine {

// The parameter is already moved from when utf8_ is made, so it converts description_, which must
// stay declared first.
Error::Error(QString description)
    : description_(std::move(description))
    , utf8_(description_.toStdString()) {}

} // namespace tavrine
