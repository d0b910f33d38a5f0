// The plugin manifest on any bytes: decoding gives a manifest or throws JsonDecodingError with a
// description. A manifest it gives, written back as JSON, decodes to an equal manifest; checking its
// rules (against a small package with the usual entrypoints) throws at most an error of the plugin
// engine.
//
// Input: the bytes of tavrine-plugin.json.

#include "core/plugins/JsonDecodingError.h"
#include "core/plugins/JsonText.h"
#include "core/plugins/PluginManifest.h"
#include "core/plugins/PluginPackageValidator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrine;

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "manifest invariant broken: %s\n", what);
        std::abort();
    }
}

// A package folder with the entrypoints the seeds name, made once.
const QString& packageFolder() {
    static QTemporaryDir folder;
    static const bool made = [] {
        for (const char* name : {"run.sh", "greet.py", "report.sh", "digest.sh", "show-context.sh",
                                 "bin/count-entries", "tool"}) {
            const QString path = folder.filePath(QString::fromUtf8(name));
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write("exit 0\n");
        }
        return true;
    }();
    require(made && folder.isValid(), "the package folder could not be made");
    static const QString path = folder.path();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PluginManifest manifest;
    try {
        manifest = decodePluginManifest(bytes);
    } catch (const JsonDecodingError& error) {
        require(!error.description().isEmpty(), "a decoding error without a description");
        return 0;
    }

    const QByteArray written = jsonText(toJson(manifest), JsonStyle::pretty);
    try {
        require(decodePluginManifest(written) == manifest, "a written manifest reads back differently");
    } catch (const JsonDecodingError& error) {
        std::fprintf(stderr, "%s\n%s\n", written.constData(), qPrintable(error.description()));
        require(false, "a written manifest cannot be read back");
    }

    try {
        PluginPackageValidator().validate(manifest, packageFolder());
    } catch (const Error& error) {
        require(!error.description().isEmpty(), "a validation error without a description");
    }
    return 0;
}
