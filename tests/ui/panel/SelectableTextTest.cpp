// A wrapped preview text keeps its layouts for the last few widths it was asked about: whichever
// order the widths come in, and whatever changed in between, it must measure and draw as a view
// made for its text at that width does.

#include "ui/panel/SelectableText.h"
#include "ui/panel/PanelFonts.h"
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

    explicit TextHost(const QString& content) {
        ThemeScope* scope = ThemeScope::attach(&host);
        scope->setInheritedColorScheme(ColorScheme::light);
        scope->setPreset(AppThemePreset::nativeGlass);
        view = new SelectableText(&host);
        view->setTextFont(PanelFonts::system(13, FontWeight::medium));
        view->setMaxHeight(200);
        view->setText(content, std::vector<text::TextRange>{{4, 10}});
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

} // namespace
} // namespace tavrine::testing
