// A wrapped preview text shapes its text once and breaks it into lines again for each width it is
// asked about, keeping the heights of the last few: whichever order the widths come in, and whatever
// changed or was drawn in between, it must measure and draw as a view made for its text at that width
// does.

#include "ui/text/SelectableText.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include "QtPrinters.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace tavrine::testing {
namespace {

const QString longText = u"Restore the driver account after a failed upgrade: stop the service, "
                         u"move the old token aside, run the migration again and check the log "
                         u"for the segment that failed before starting it."_qs;
const QString otherText = u"Rotate the release keys"_qs;

// A text view on a themed host; `fresh` makes one that has seen no other width or text.
struct TextHost {
    QWidget host;
    SelectableText* view;

    explicit TextHost(const QString& content,
                      std::vector<text::TextRange> ranges = std::vector<text::TextRange>{{4, 10}}) {
        ThemeScope* scope = ThemeScope::attach(&host);
        scope->setInheritedColorScheme(ColorScheme::light);
        scope->setPreset(AppThemePreset::nativeGlass);
        view = new SelectableText(&host);
        view->setTextFont(Fonts::system(13, FontWeight::medium));
        view->setMaxHeight(200);
        view->setText(content, std::move(ranges));
    }

    QImage picture(int width) {
        view->setGeometry(0, 0, width, view->heightForWidth(width));
        return view->grab().toImage();
    }
};

int freshHeight(const QString& content, int width) {
    TextHost fresh(content);
    return fresh.view->heightForWidth(width);
}

TEST(SelectableTextWidths, MeasuresEachWidthAsAFreshViewDoesInAnyOrder) {
    // More widths than are kept, coming back to early ones after they were pushed out, and to
    // recent ones while they are kept.
    const std::vector<int> widths = {514, 524, 513, 523, 514, 160, 515, 524, 90, 160, 513, 514};
    TextHost reused(longText);
    for (const int width : widths)
        EXPECT_EQ(reused.view->heightForWidth(width), freshHeight(longText, width)) << width;

    // A new text forgets every kept width, also the ones it was asked about just before.
    reused.view->setText(otherText, std::vector<text::TextRange>{});
    for (const int width : {514, 90, 524})
        EXPECT_EQ(reused.view->heightForWidth(width), freshHeight(otherText, width)) << width;
    reused.view->setText(longText, std::vector<text::TextRange>{{4, 10}});
    for (const int width : {90, 160, 514})
        EXPECT_EQ(reused.view->heightForWidth(width), freshHeight(longText, width)) << width;
}

TEST(SelectableTextWidths, DrawsAKeptWidthAsAFreshViewDoes) {
    TextHost reused(longText);
    for (const int width : {300, 514, 160, 524})
        reused.view->heightForWidth(width);
    // Whether 300 is still kept or was pushed out, its drawing must be that of the text at 300, not
    // of the latest width.
    TextHost fresh(longText);
    EXPECT_EQ(reused.picture(300), fresh.picture(300));
    // A colour change drops the kept layouts, which carry the colour of their highlight.
    reused.view->setTextColor(AppearanceColor::system(SystemColor::primary));
    TextHost other(longText);
    other.view->setTextColor(AppearanceColor::system(SystemColor::primary));
    EXPECT_EQ(reused.picture(524), other.picture(524));
}

// Texts whose lines a layout broken again for another width could get wrong: tabs (as wide as where
// they stand makes them), a word longer than the line, line breaks, right-to-left and mixed scripts,
// clusters of several code points, soft hyphens (shown only where a line ends after one).
TEST(SelectableTextWidths, BreaksLinesForANewWidthAsAFreshViewDoes) {
    struct Case {
        const char* name;
        QString text;
        std::vector<text::TextRange> ranges;
    };
    const std::vector<Case> cases = {
        {"prose", longText, {{4, 10}, {60, 9}}},
        {"tabs",
         u"for host in $HOSTS;\tdo\n\tssh \"$host\"\tsystemctl restart agent\t# each\n\t\tdone"_qs,
         {{24, 3}}},
        {"long word",
         u"see /var/lib/agent/state/checkpoints/2026-12-13T23:18:36Z/segment-000417.log now"_qs,
         {{10, 20}}},
        {"line breaks", u"first\r\nsecond line that goes on for a while\n\nfourth\n"_qs, {{0, 5}}},
        {"right to left",
         u"Restart \u05D4\u05E9\u05E8\u05EA \u05D4\u05E8\u05D0\u05E9\u05D9 then "
         u"\u0627\u0644\u062E\u0627\u062F\u0645 again after the upgrade"_qs,
         {{8, 4}}},
        {"clusters",
         u"Cafe\u0301 \U0001F468\u200D\U0001F469\u200D\U0001F467 \u6570\u636E\u5E93\u8FC1\u79FB "
         u"\u30C7\u30FC\u30BF\u3092\u79FB\u884C\u3059\u308B and more words to wrap"_qs,
         {{0, 5}}},
        {"soft hyphens",
         u"Reconfigure the inter\u00ADnational\u00ADization of the deploy\u00ADment "
         u"pipe\u00ADline and its stag\u00ADing en\u00ADvi\u00ADron\u00ADments"_qs,
         {{16, 6}}},
    };
    // Each width is drawn before the next is laid out, so that what drawing leaves in a layout
    // meets the next width; 300 comes back after narrower and wider ones.
    const std::vector<int> widths = {300, 140, 520, 90, 213, 300, 61};
    for (const Case& c : cases) {
        TextHost reused(c.text, c.ranges);
        for (const int width : widths) {
            TextHost fresh(c.text, c.ranges);
            EXPECT_EQ(reused.view->heightForWidth(width), fresh.view->heightForWidth(width))
                << c.name << " at " << width;
            EXPECT_EQ(reused.picture(width), fresh.picture(width)) << c.name << " at " << width;
        }
    }
}

} // namespace
} // namespace tavrine::testing
