// The entry parser on any text: it gives an entry or throws an Error with a description, whatever the
// front matter holds (any YAML, any types, any nesting), and an entry it gives is whole.
//
// Input: the file's text (bytes that are not UTF-8 become replacement characters, as the importer
// never hands such text over).

#include "core/library/MarkdownParser.h"
#include "core/text/Text.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrine;

namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "parser invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString content =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString root = u"/library"_qs;
    const QString path = u"/library/Notes/Deep/fuzz.md"_qs;
    try {
        const TavrineItem item = MarkdownParser().parse(content, path, root, 1714559400.5);
        require(item.sourcePath == path, "the entry does not keep its file's path");
        require(item.relativePath == u"Notes/Deep/fuzz.md"_qs, "a wrong relative path");
        require(item.topics == QStringList({u"Notes"_qs, u"Deep"_qs}), "wrong topics");
        require(item.id.toString().size() == 36, "an entry without an id");
        require(!text::isBlank(item.name.toString()), "an entry without a name");
        (void)item.primaryCopyText();
    } catch (const Error& error) {
        require(!error.description().isEmpty(), "an error without a description");
    }
    return 0;
}
