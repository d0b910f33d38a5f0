/*
 * Holds the one list of registered views.
 */
#include "Gallery.h"

namespace tavrine::gallery {

std::vector<GalleryView>& registry() {
    // Built on first call, so static registrations elsewhere can run first.
    static std::vector<GalleryView> views;
    return views;
}

} // namespace tavrine::gallery
