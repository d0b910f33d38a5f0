#pragma once

#include "core/appearance/ResolvedBadge.h"
#include "core/appearance/TypeBadgeDefault.h"
#include "core/library/TavrineItem.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrine {

// The badges beside an entry's name: its identity badge, when its display overrides carry a label,
// over the behaviour badge of its type.
struct ResolvedBadgeStack {
    std::optional<ResolvedBadge> identity;
    ResolvedBadge behavior;

    friend bool operator==(const ResolvedBadgeStack&, const ResolvedBadgeStack&) = default;

    // The extensions an identity image may have, lower-case.
    static const QStringList& supportedImageExtensions();

    // Reads the type's behaviour badge from the settings and finds its shipped image under the
    // resource folder; the identity image must lie inside the entry's library folder. Never fails:
    // every missing or unusable value falls back.
    static ResolvedBadgeStack forItem(const TavrineItem& item, const QSettings& settings,
                                      const QString& resourceRoot);
    // The same with the type's behaviour badge already read (behaviorFor()).
    static ResolvedBadgeStack forItem(const TavrineItem& item, ResolvedBadge behavior);
    // The behaviour badge of a type: what forItem() reads from the settings.
    static ResolvedBadge behaviorFor(TavrineItemType type, const QSettings& settings,
                                     const QString& resourceRoot);
    // The behaviour badge drawn for a type's badge default.
    static ResolvedBadge behaviorFor(const TypeBadgeDefault& badge, const QString& resourceRoot);

    // The library folder the entry was imported from: its file's path without as many components
    // as its relative path has; the file's own folder when the relative path has none.
    static QString importRoot(const TavrineItem& item);
    // The entry's identity image (its imageIcon, else its svgIcon) when it passes
    // libraryImagePath() under the entry's library folder.
    static std::optional<QString> identityImagePath(const TavrineItem& item);
};

// An image named by a path relative to the library folder, followed only while it stays inside
// that folder: not blank, not absolute, inside the folder once "." and ".." are resolved and once
// symbolic links are, with one of the supported image extensions, and an existing file. The
// cleaned absolute path, or none.
std::optional<QString> libraryImagePath(const QString& libraryFolder, const QString& relativePath);

} // namespace tavrine
