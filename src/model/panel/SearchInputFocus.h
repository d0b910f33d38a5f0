#pragma once

namespace tavrine {

// The search panel's two text fields: the main search field and the filter draft pill's field.
// The panel holds an optional one; none means that neither field has the keyboard focus.
enum class SearchInputFocus { main, filter };

} // namespace tavrine
