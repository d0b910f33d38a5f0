/*
 * Builds the badges drawn beside an entry's name and decides which image files may appear in them.
 * forItem() first resolves the behaviour badge of the entry's type, then lays an identity badge
 * over it when the entry's display label is not blank. The identity image path runs from
 * identityImagePath() through importRoot() to libraryImagePath(), which checks the text of the
 * path before it looks at the disk. A failed check costs only the image: the badge keeps its icon.
 */
#include "core/appearance/ResolvedBadgeStack.h"

#include "core/appearance/BadgePalette.h"
#include "core/appearance/BadgeThemeIcon.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "core/text/Text.h"

#include <QDir>
#include <QFileInfo>

namespace tavrine {
namespace {

// Both paths absolute and cleaned: whether `path` is `folder` or lies below it.
bool isInside(const QString& folder, const QString& path) {
    // The root already ends in its separator, so the test below would look for a slash one
    // character too late and refuse "/a.png".
    if (folder == u"/")
        return path.startsWith(u'/');
    // The character after the prefix must be a slash: "/lib" holds "/lib/a.png" but not
    // "/library/a.png". Equal paths are accepted first, so at() never reads past the end of
    // `path`.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == u'/');
}

} // namespace

ResolvedBadge ResolvedBadgeStack::behaviorFor(TavrineItemType type, const QSettings& settings,
                                              const QString& resourceRoot) {
    return behaviorFor(TypeBadgeDefaultsStore::resolved(type, settings), resourceRoot);
}

ResolvedBadge ResolvedBadgeStack::behaviorFor(const TypeBadgeDefault& badge, const QString& resourceRoot) {
    return ResolvedBadge{
        badge.label,
        badge.icon,
        BadgeThemeIcon::url(badge.imageIcon, resourceRoot),
        // A template even when the image is missing: the icon drawn instead takes the colour anyway.
        badge.imageIcon.has_value(),
        BadgePalette::optionalColor(badge.color).value_or(AppearanceColor::system(SystemColor::secondary)),
    };
}

const QStringList& ResolvedBadgeStack::supportedImageExtensions() {
    static const QStringList extensions{u"svg"_qs, u"png"_qs,  u"jpg"_qs,  u"jpeg"_qs,
                                        u"tif"_qs, u"tiff"_qs, u"heic"_qs, u"webp"_qs};
    return extensions;
}

ResolvedBadgeStack ResolvedBadgeStack::forItem(const TavrineItem& item, const QSettings& settings,
                                               const QString& resourceRoot) {
    return forItem(item, behaviorFor(item.type, settings, resourceRoot));
}

ResolvedBadgeStack ResolvedBadgeStack::forItem(const TavrineItem& item, ResolvedBadge behavior) {
    ResolvedBadgeStack stack{std::nullopt, std::move(behavior)};
    if (!item.display || !item.display->label)
        return stack;
    const QString label = text::trimmed(*item.display->label);
    if (label.isEmpty())
        return stack;
    const std::optional<QString>& icon = item.display->icon;
    // The fallback colour comes from stack.behavior because the `behavior` parameter has already
    // been moved from.
    stack.identity = ResolvedBadge{
        label,
        icon && !icon->isEmpty() ? *icon : u"tag"_qs,
        identityImagePath(item),
        false, // identity images keep their own colours
        BadgePalette::optionalColor(item.display->color).value_or(stack.behavior.color),
    };
    return stack;
}

QString ResolvedBadgeStack::importRoot(const TavrineItem& item) {
    const qsizetype depth = item.relativePath.toString().split(u'/', Qt::SkipEmptyParts).size();
    // Each pass drops one component: "/lib/a/b.md" with the relative path "a/b.md" has depth 2 and
    // gives "/lib/a", then "/lib".
    QString folder = QDir::cleanPath(item.sourcePath);
    // With no pieces the file lies outside the folder it was imported from: take its own folder.
    for (qsizetype i = 0; i < std::max<qsizetype>(depth, 1); ++i)
        folder = QFileInfo(folder).path();
    return QDir::cleanPath(folder);
}

std::optional<QString> ResolvedBadgeStack::identityImagePath(const TavrineItem& item) {
    if (!item.display)
        return std::nullopt;
    // svgIcon counts only when imageIcon is absent. An imageIcon that is set but refused gives no
    // image rather than a second try with svgIcon.
    const std::optional<QString>& path =
        item.display->imageIcon ? item.display->imageIcon : item.display->svgIcon;
    if (!path)
        return std::nullopt;
    return libraryImagePath(importRoot(item), *path);
}

std::optional<QString> libraryImagePath(const QString& libraryFolder, const QString& relativePath) {
    const QString path = text::trimmed(relativePath);
    if (path.isEmpty() || path.startsWith(u'/') || libraryFolder.isEmpty())
        return std::nullopt;
    const QString folder = QDir::cleanPath(libraryFolder);
    // Cleaning comes before the containment test so that ".." cannot hide: "../x.png" under "/lib"
    // becomes "/x.png" and is refused.
    const QString candidate = QDir::cleanPath(folder + u'/' + path);
    if (!isInside(folder, candidate))
        return std::nullopt;
    const QFileInfo file(candidate);
    if (!ResolvedBadgeStack::supportedImageExtensions().contains(file.suffix().toLower()))
        return std::nullopt;
    if (!file.isFile())
        return std::nullopt;
    // A symbolic link inside the folder may still lead out of it.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // Both sides are canonical, since the library folder may itself be reached through a link. An
    // empty result means that the path could not be resolved.
    const QString realFile = file.canonicalFilePath();
    if (realFolder.isEmpty() || realFile.isEmpty() || !isInside(realFolder, realFile))
        return std::nullopt;
    return candidate;
}

} // namespace tavrine
