// The badge colour picker, the icon pickers and the identity badge pills.

#include "Gallery.h"
#include "GalleryLayout.h"

#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "ui/badges/BadgeColorPicker.h"
#include "ui/badges/BadgeIconPicker.h"
#include "ui/badges/IdentityBadgePill.h"
#include "ui/theme/ResourceLocator.h"

namespace tavrine::gallery {

// One picker starts on a colour name and the other on a hex value, so both forms of the colour
// string are on show.
GALLERY_VIEW(colorPicker, 520, 120) {
    return column({new BadgeColorPicker(u"blue"_qs, true), new BadgeColorPicker(u"#ff8000"_qs, true)});
}

GALLERY_VIEW(iconPickers, 640, 160) {
    const AppearanceColor accent = AppearanceColor::system(SystemColor::accent);
    const QString image = ResourceLocator::path(u"icons/TavrineIcon-64.png");
    // The pickers take their icons from different item types, and only the identity picker also
    // gets the image path.
    return onRow(column({
        new BadgeIconPicker(TypeBadgeDefaultsStore::pickerIcons(TavrineItemType::command), u"keyboard"_qs,
                            accent),
        new IdentityBadgeIconPicker(TypeBadgeDefaultsStore::pickerIcons(TavrineItemType::note), u"seal"_qs,
                                    image, accent),
    }));
}

GALLERY_VIEW(identityPills, 560, 120) {
    // The presets vary in colour form, hex for the first and names for the others, and the third
    // holds "TL" where the others hold an icon name.
    const IdentityBadgePreset acme{u"A"_qs, u"Acme Cloud"_qs, u"cloud"_qs, std::nullopt, u"#1e90ff"_qs};
    const IdentityBadgePreset vendor{u"B"_qs, u"Vendor"_qs, u"seal"_qs, std::nullopt, u"purple"_qs};
    const IdentityBadgePreset odd{u"C"_qs, u"Teal"_qs, u"TL"_qs, std::nullopt, u"teal"_qs};
    // Held as an optional because the pills take std::nullopt when there is no image; only the
    // vendor pill and the vendor choice get it.
    const std::optional<QString> image = ResourceLocator::path(u"icons/TavrineIcon-64.png");
    // The choices repeat the pills' presets in the same order, with the flag set on the first
    // alone.
    return onRow(column({
        row({new IdentityBadgePill(acme, std::nullopt), new IdentityBadgePill(vendor, image),
             new IdentityBadgePill(odd, std::nullopt)}),
        row({new IdentityBadgePillChoice(acme, std::nullopt, true),
             new IdentityBadgePillChoice(vendor, image, false),
             new IdentityBadgePillChoice(odd, std::nullopt, false)}),
    }));
}

} // namespace tavrine::gallery
