// Which links of a note open.

#include "model/detail/NoteLinks.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavrine {
namespace {

struct LinkCase {
    const char* url;
    bool opens;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LinkCase. A failing row is then named by its URL.
void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.url;
}

class NoteLinkTable : public ::testing::TestWithParam<LinkCase> {};

TEST_P(NoteLinkTable, OpensOnlyWebPagesAndMail) {
    EXPECT_EQ(opensNoteLink(QUrl(QString::fromUtf8(GetParam().url))), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(
    Links, NoteLinkTable,
    ::testing::Values(LinkCase{"https://example.com/a?b=c", true}, LinkCase{"http://example.com", true},
                      LinkCase{"HTTPS://EXAMPLE.COM", true}, LinkCase{"mailto:someone@example.com", true},
                      LinkCase{"mailto:", false}, LinkCase{"https://", false},
                      LinkCase{"http:relative", false}, LinkCase{"file:///etc/passwd", false},
                      LinkCase{"/etc/passwd", false}, LinkCase{"notes/other.md", false},
                      LinkCase{"javascript:alert(1)", false}, LinkCase{"ftp://example.com/file", false},
                      LinkCase{"ssh://host", false}, LinkCase{"vscode://file/etc/hosts", false},
                      LinkCase{"", false}));

} // namespace
} // namespace tavrine
