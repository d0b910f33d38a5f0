#pragma once

#include "core/plugins/PluginManifest.h"

#include <QString>

namespace tavrine {

// Decides whether a folder is an acceptable plugin package, confines a command's entrypoint to its
// package, and computes the package's content hash. It keeps nothing between calls; every call
// reads the folder afresh and throws PluginSystemError (or IoError for a file it cannot read).
// Nothing it reads is followed through a symbolic link or opened unless it is a regular file, so
// links and FIFOs planted in a package never make it read outside the package or wait.
class PluginPackageValidator {
public:
    static constexpr qint64 maximumManifestBytes = 262144;
    static constexpr qint64 maximumPackageBytes = 26214400;
    // Every file and folder below the root counts; each is copied, examined at every start and hashed
    // before every run, so a package of many empty files costs as much as a large one.
    static constexpr qint64 maximumPackageItems = 10000;
    // A folder directly in the root lies at depth 1. The walks keep one descriptor open per level.
    static constexpr int maximumFolderDepth = 32;
    // Fed to the digest first, without length or terminator.
    static constexpr char hashTag[] = "tavrine-plugin-package-v1";

    // The whole check of a package folder: the manifest file, its rules and the package's
    // contents. Returns the decoded manifest.
    PluginManifest loadAndValidate(const QString& packagePath) const;

    // The manifest's rules, in order; the first that fails throws.
    void validate(const PluginManifest& manifest, const QString& packagePath) const;

    // Where the command's entrypoint lies inside the package, symbolic links resolved. Refuses an
    // entrypoint that is empty, absolute, holds NUL or a ".." component, leads outside the package,
    // is missing or is a folder, with invalidEntrypoint naming it as declared.
    QString entrypointPath(const PluginCommand& command, const QString& packagePath) const;

    // The tagged SHA-256 of the package's regular files (relative paths and contents, hidden files
    // included; folders and metadata take no part), as 64 lower-case hexadecimal digits.
    QString contentHash(const QString& packagePath) const;

    // The folder made absolute and clean, with every symbolic link in its path resolved; empty when
    // nothing exists there.
    static QString packageRoot(const QString& path);
    // Whether `child` lies strictly below `parent`, comparing the clean paths component by
    // component without resolving links. A path is never below itself.
    static bool isDescendant(const QString& child, const QString& parent);
    // A number setting's default: C-locale floating-point text, consumed whole, finite, without
    // overflow or underflow, and not beginning with white space.
    static bool isFiniteNumberText(const QString& text);
};

} // namespace tavrine
