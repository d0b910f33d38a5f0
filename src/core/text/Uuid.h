#pragma once

#include <QString>

namespace tavrine {

// A fresh random UUID in its 36-character upper-case text form.
QString newUuidText();

} // namespace tavrine
