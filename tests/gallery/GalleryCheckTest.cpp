// The gallery's check: each of its rules finds its fault on a small fixture and lets the sound one
// pass, and every view the gallery pictures, in every look, shows none but the contrast findings
// allowed in contrast-allowances.tsv.

#include "GalleryCheck.h"

#include "QtPrinters.h"

#include "ui/kit/CutByDesign.h"
#include "ui/kit/TextLabel.h"
#include "ui/theme/MotionSettings.h"
#include "ui/theme/ThemeScope.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <functional>

namespace tavrine::gallery {
namespace {

// A surface in one colour, or a texture of squares in two.
class Surface : public QWidget {
public:
    // An omitted second colour is an invalid QColor, which is how paintEvent knows to leave the
    // surface plain.
    explicit Surface(QColor color, QColor squares = {})
        : color_(color)
        , squares_(squares) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
        if (!squares_.isValid())
            return;
        // Rows are 4 pixels high and every second one starts 4 pixels further right: y = 0 begins
        // at x = 0, y = 4 at x = 4, y = 8 at 0 again. With a step of 8 this gives a chequerboard
        // in which the second colour covers half the surface.
        for (int y = 0; y < height(); y += 4)
            for (int x = (y / 4 % 2) * 4; x < width(); x += 8)
                painter.fillRect(x, y, 4, 4, squares_);
    }

private:
    QColor color_;
    QColor squares_;
};

// The size is in pixels, so it does not vary with the screen's resolution as points would. Only
// red, green and blue are passed on; an alpha in the colour is dropped. The parent owns the label.
TextLabel* label(QWidget* parent, const QString& text, QColor color, int pixels = 12) {
    QFont font;
    font.setPixelSize(pixels);
    auto* made =
        new TextLabel({}, text, font, AppearanceColor::rgb(color.redF(), color.greenF(), color.blueF()));
    made->setParent(parent);
    return made;
}

const QString sentence =
    u"Runs only while Tavrine is open. Missed schedule occurrences coalesce to one run."_qs;

// One fixture and the verdict expected for it. An empty kinds list marks a sound fixture, on which
// any finding is a false alarm.
struct RuleCase {
    const char* name;
    std::function<void(QWidget& root)> build;
    QStringList kinds; // what the check finds, in order
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

class GalleryCheckRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(GalleryCheckRules, FindTheirFault) {
    const RuleCase& c = GetParam();
    QWidget root;
    // Lets the widget go through show, layout and painting without a window appearing on the
    // screen.
    root.setAttribute(Qt::WA_DontShowOnScreen);
    ThemeScope* scope = ThemeScope::attach(&root);
    // Scheme and preset are fixed before the fixture is built, so that the expected findings do
    // not hang on the settings of the machine.
    scope->setInheritedColorScheme(ColorScheme::light);
    scope->setPreset(AppThemePreset::nativeGlass);
    // The size must be set before build runs, because fixtures copy root.rect() as it is at that
    // moment and do not follow a later resize.
    root.resize(360, 120);
    c.build(root);
    root.show();
    // Delivers the events that showing the widget has queued, so that the check meets a settled
    // fixture.
    QCoreApplication::processEvents();
    QStringList kinds;
    for (const GalleryFinding& finding : checkWidget(root, ColorScheme::light, u"fixture"_qs, u"look"_qs))
        kinds.append(finding.kind);
    // Compares the whole list: a missing finding, an extra one or another order fails the case.
    EXPECT_EQ(kinds, c.kinds);
}

// A line drawn past its view's edge by a view that says it cuts: with or without an ellipsis after
// what shows.
class CutLine : public QWidget {
public:
    explicit CutLine(bool ended)
        : ended_(ended) {
        // Both variants carry the mark, so the cases differ only in whether the drawn text ends
        // with an ellipsis.
        setCutByDesign(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Qt::black);
        // Drawing at a point neither wraps nor shortens the text; the long sentence simply stops
        // where the widget's edge clips it.
        painter.drawText(QPointF(2, 14), ended_ ? u"Runs only while Tavrine is \u2026"_qs : sentence);
    }

private:
    bool ended_;
};

// A button the keyboard reaches that draws `rings` rings inside itself when it has the focus, or one
// round itself.
class RingedButton : public QAbstractButton {
public:
    RingedButton(int rings, bool outside, QColor color = Qt::blue)
        : rings_(rings)
        , outside_(outside)
        , color_(color) {
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Painted with and without focus alike, so that the ring is the only thing focus changes.
        painter.fillRect(rect(), QColor(0xee, 0xee, 0xee));
        if (!hasFocus())
            return;
        painter.setPen(QPen(color_, 2));
        // The pen is 2 pixels wide and centred on its rectangle. Ring 0, inset by 1, covers the
        // pixels from 0 to 2 in from the edge; ring 1, inset by 5, covers those from 4 to 6. The 2
        // pixels left between them keep two rings from merging into one thick one.
        for (int ring = 0; ring < rings_; ++ring)
            painter.drawRect(
                QRectF(rect()).adjusted(1 + 4 * ring, 1 + 4 * ring, -1 - 4 * ring, -1 - 4 * ring));
        if (outside_)
            parentWidget()->update();
    }

private:
    int rings_;
    bool outside_;
    QColor color_;
};

// Draws a ring round its child while the child has the focus, as the detail overlay once did.
class RingAround : public QWidget {
public:
    RingAround() {
        // The button draws a proper ring of its own, so the one its parent adds is the second.
        button_ = new RingedButton(1, false);
        button_->setParent(this);
        button_->setGeometry(20, 20, 80, 26);
        // A focus change repaints the button but not its parent, so without this the outer ring
        // would not appear or go away in time. Passing this as the context ends the connection
        // when the widget is destroyed.
        connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (button_->hasFocus()) {
            painter.setPen(QPen(Qt::blue, 2));
            // Lies 3 pixels outside the button, covering those from 2 to 4 away from it. It has to
            // stay clear of the button, since a child is painted over its parent and would hide
            // it.
            painter.drawRect(QRectF(button_->geometry()).adjusted(-3, -3, 3, 3));
        }
    }

private:
    RingedButton* button_;
};

// Gives a fixture a plain, opaque background the size of the root, and returns it as the parent
// for what is to be checked. The root owns it.
QWidget* white(QWidget& root) {
    auto* surface = new Surface(Qt::white);
    surface->setParent(&root);
    surface->setGeometry(root.rect());
    return surface;
}

// Most faults stand beside a sound twin that differs in one respect, so a case shows which
// difference the check reacts to. A new rule needs both: the fault proves that it fires, the twin
// that it does not fire too often.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, GalleryCheckRules,
    ::testing::Values(
        RuleCase{"a wrapped label given one line of the two it needs",
                 [](QWidget& root) {
                     TextLabel* note = label(white(root), sentence, Qt::black);
                     note->setWrapping(true);
                     // The sentence needs two lines at this width, so half of its height leaves
                     // room for one. Deriving the height from the label keeps the case independent
                     // of the font's line height.
                     note->setGeometry(10, 10, 300, note->heightForWidth(300) / 2);
                 },
                 {u"cut"_qs}},
        RuleCase{"a wrapped label given its lines",
                 [](QWidget& root) {
                     TextLabel* note = label(white(root), sentence, Qt::black);
                     note->setWrapping(true);
                     note->setGeometry(10, 10, 300, note->heightForWidth(300));
                 },
                 {}},
        RuleCase{"a line cut where its view does not mean to cut it",
                 [](QWidget& root) { label(white(root), sentence, Qt::black)->setGeometry(10, 10, 200, 16); },
                 {u"ellipsis"_qs}},
        RuleCase{"a line its view means to cut",
                 [](QWidget& root) {
                     TextLabel* path = label(white(root), sentence, Qt::black);
                     path->setGeometry(10, 10, 200, 16);
                     // Text and geometry equal those of the case before; the mark alone turns its
                     // "ellipsis" finding into none.
                     setCutByDesign(path);
                 },
                 {}},
        RuleCase{"a line its view cuts without an ellipsis",
                 [](QWidget& root) {
                     auto* made = new CutLine(false);
                     made->setParent(white(root));
                     made->setGeometry(10, 10, 200, 20);
                 },
                 {u"unended"_qs}},
        RuleCase{"a line its view cuts and ends with an ellipsis",
                 [](QWidget& root) {
                     auto* made = new CutLine(true);
                     made->setParent(white(root));
                     made->setGeometry(10, 10, 200, 20);
                 },
                 {}},
        RuleCase{"a focused button with one ring inside it",
                 [](QWidget& root) {
                     auto* made = new RingedButton(1, false);
                     made->setParent(white(root));
                     made->setGeometry(10, 10, 80, 26);
                 },
                 {}},
        RuleCase{"a focused button with two rings",
                 [](QWidget& root) {
                     auto* made = new RingedButton(2, false);
                     made->setParent(white(root));
                     made->setGeometry(10, 10, 80, 26);
                 },
                 {u"ring"_qs}},
        RuleCase{"a focused button without a ring",
                 [](QWidget& root) {
                     auto* made = new RingedButton(0, false);
                     made->setParent(white(root));
                     made->setGeometry(10, 10, 80, 26);
                 },
                 {u"ring"_qs}},
        RuleCase{"a faint ring",
                 [](QWidget& root) {
                     // Close to the button's grey 0xee: about 1.4:1 by the WCAG formula, where the
                     // default blue reaches about 7:1. The ring is there, but too weak to be seen.
                     auto* made = new RingedButton(1, false, QColor(0xcc, 0xcc, 0xdd));
                     made->setParent(white(root));
                     made->setGeometry(10, 10, 80, 26);
                 },
                 {u"ring"_qs}},
        RuleCase{"a ring drawn round the control besides its own",
                 [](QWidget& root) {
                     auto* holder = new RingAround;
                     holder->setParent(&root);
                     holder->setGeometry(root.rect());
                 },
                 {u"ring"_qs}},
        RuleCase{"a scroll bar in the place of the last line",
                 [](QWidget& root) {
                     auto* output = new QPlainTextEdit(white(root));
                     output->setLineWrapMode(QPlainTextEdit::NoWrap);
                     output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                     // The 200 characters of the last line do not fit in 300 pixels, and without
                     // wrapping they bring up the horizontal scroll bar.
                     output->setPlainText(u"one\ntwo\nthree\n"_qs + QString(200, u'x'));
                     // Room for the four lines and a small margin, but not for the scroll bar as
                     // well, which therefore takes the place of the fourth line.
                     output->setGeometry(10, 10, 300, 4 * output->fontMetrics().lineSpacing() + 8);
                 },
                 {u"hidden"_qs}},
        RuleCase{"a widget that reaches past its container",
                 [](QWidget& root) {
                     QWidget* surface = white(root);
                     auto* box = new Surface(Qt::lightGray);
                     box->setParent(surface);
                     // Reaches from x = 300 to 400 in a surface 360 wide, so 40 pixels lie outside
                     // it.
                     box->setGeometry(300, 10, 100, 20);
                 },
                 {u"overflow"_qs}},
        RuleCase{
            "grey text that reads well on white",
            [](QWidget& root) {
                // By the WCAG formula this grey has about 4.95:1 on white, just over the 4.5:1
                // asked of small text. The next case, 0x80, has about 3.95:1 and falls short.
                label(white(root), u"Enabled"_qs, QColor(0x70, 0x70, 0x70))->setGeometry(10, 10, 200, 16);
            },
            {}},
        RuleCase{
            "lighter grey text on white",
            [](QWidget& root) {
                label(white(root), u"Enabled"_qs, QColor(0x80, 0x80, 0x80))->setGeometry(10, 10, 200, 16);
            },
            {u"contrast"_qs}},
        RuleCase{
            "the same grey as large text",
            [](QWidget& root) {
                // The same 3.95:1 is enough here, because large text needs only 3:1 and 24 pixels
                // count as large.
                label(white(root), u"Enabled"_qs, QColor(0x80, 0x80, 0x80), 24)->setGeometry(10, 10, 200, 32);
            },
            {}},
        RuleCase{"black text over a texture's dark squares",
                 [](QWidget& root) {
                     // Black has 21:1 on the white but only about 3.3:1 on these squares. An
                     // average over the texture would pass, so the case holds the check to the
                     // darker part behind the text.
                     auto* texture = new Surface(Qt::white, QColor(0x60, 0x60, 0x60));
                     texture->setParent(&root);
                     texture->setGeometry(root.rect());
                     label(texture, u"Try a command name"_qs, Qt::black)->setGeometry(10, 10, 200, 16);
                 },
                 {u"contrast"_qs}},
        RuleCase{
            "faint text under a scrim drawn over it",
            [](QWidget& root) {
                label(white(root), u"Enabled"_qs, QColor(0xb0, 0xb0, 0xb0))->setGeometry(10, 10, 200, 16);
                // Made after the white surface and a sibling of it, so it is painted over the
                // text. The text has about 2:1 both before and after the dimming; it passes
                // because it lies under a scrim, not because it reads better.
                auto* scrim = new Surface(QColor(0, 0, 0, 60));
                scrim->setParent(&root);
                scrim->setGeometry(root.rect());
            },
            {}}));

// The contrast findings the check lets pass while they wait for their fix, by view, look and widget.
std::vector<ContrastAllowance> allowances() {
    QFile file(QStringLiteral(TAVRINE_SOURCE_DIR) + u"/tests/gallery/contrast-allowances.tsv"_qs);
    // Without the file there are no allowances, so contrast findings fail the tests instead of
    // slipping through.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseAllowances(QString::fromUtf8(file.readAll()));
}

TEST(GalleryCheckAllowances, PassOnlyTheFindingTheyNameAtItsRatio) {
    const GalleryFinding faint{
        u"view"_qs, u"pixelArt"_qs, u"contrast"_qs, u"panel > TextLabel"_qs, u"Try"_qs, u"3.2:1"_qs, 3.2};
    // Writes the finding as a line and parses it again, which also proves that the two functions
    // agree on the format. The comment line must not count as an allowance.
    const std::vector<ContrastAllowance> allowed =
        parseAllowances(allowanceLine(faint) + u"\n# a comment\n"_qs);
    ASSERT_EQ(allowed.size(), 1u);
    const QStringList looks{u"pixelArt"_qs};
    EXPECT_TRUE(judge({faint}, allowed, u"view"_qs, looks).failures.empty());
    GalleryFinding fainter = faint;
    // Only the number changes, while the copied text still says 3.2:1. The finding must fail, so
    // the allowed ratio is a lower bound and is judged by the number.
    fainter.ratio = 3.1;
    EXPECT_EQ(judge({fainter}, allowed, u"view"_qs, looks).failures.size(), 1u);
    GalleryFinding elsewhere = faint;
    elsewhere.look = u"medievalScroll"_qs;
    EXPECT_EQ(judge({elsewhere}, allowed, u"view"_qs, {u"medievalScroll"_qs}).failures.size(), 1u);
    // An allowance excuses contrast alone: a finding of another kind fails even with the same
    // view, look, widget and text.
    GalleryFinding cut = faint;
    cut.kind = u"cut"_qs;
    EXPECT_EQ(judge({cut}, allowed, u"view"_qs, looks).failures.size(), 1u);
    // Mended: the allowance is no longer needed, and says so.
    EXPECT_EQ(judge({}, allowed, u"view"_qs, looks).unneeded, allowed);
    // The allowance names a look that was not checked, so its absence among the findings proves
    // nothing and it must not be reported as unneeded.
    EXPECT_TRUE(judge({}, allowed, u"view"_qs, {u"terminalAscii"_qs}).unneeded.empty());
}

// Called while GoogleTest registers the tests, outside any test body. The names serve as
// parameters, and each test looks its view up again by name.
std::vector<QString> viewNames() {
    std::vector<QString> names;
    for (const GalleryView& view : registry())
        names.push_back(view.name);
    return names;
}

class GalleryViews : public ::testing::TestWithParam<QString> {};

// Each view in each look, as the gallery pictures it.
TEST_P(GalleryViews, ShowNothingCutPushedOutOrTooFaint) {
    // Set before any view is made, so that none is checked halfway through an animation. The
    // setting is not turned back at the end of the test.
    MotionSettings::setReduceMotion(true);
    // The begin and end come from separate calls, which is valid only as long as registry()
    // returns the same container each time.
    const auto found = std::find_if(registry().cbegin(), registry().cend(),
                                    [&](const GalleryView& view) { return view.name == GetParam(); });
    ASSERT_NE(found, registry().cend());
    QTemporaryDir scratch;
    std::vector<GalleryFinding> findings;
    QStringList looks;
    for (const GalleryLook& look : galleryLooks()) {
        looks.append(look.name);
        for (GalleryFinding& finding :
             checkView(*found, {look.preset, look.scheme, scratch.path()}, look.name))
            findings.push_back(std::move(finding));
    }
    // Judged once, after all looks, with the list of looks that were run: judge needs both to tell
    // an allowance that was not met from one whose look was not checked.
    const CheckVerdict verdict = judge(findings, allowances(), found->name, looks);
    // ADD_FAILURE does not end the test, so one run reports every finding of the view.
    for (const GalleryFinding& finding : verdict.failures)
        ADD_FAILURE() << describe(finding).toStdString();
    // An allowance that no finding needs fails the test too, so the list cannot keep entries that
    // would later excuse a new fault.
    for (const ContrastAllowance& allowance : verdict.unneeded)
        ADD_FAILURE() << "no longer needed, remove it from contrast-allowances.tsv: "
                      << QStringList{allowance.view, allowance.look, allowance.widget, allowance.text}
                             .join(u" | "_qs)
                             .toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, GalleryViews, ::testing::ValuesIn(viewNames()),
                         [](const ::testing::TestParamInfo<QString>& row) {
                             // GoogleTest accepts only letters, digits and underscores in test
                             // names, so "a view-1" becomes "a_view_1". Two views whose names
                             // differ only in such characters would get the same test name, which
                             // GoogleTest rejects.
                             std::string name = row.param.toStdString();
                             for (char& character : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which the bytes of non-ASCII characters are where char
                                 // is signed.
                                 if (!std::isalnum(static_cast<unsigned char>(character)))
                                     character = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace tavrine::gallery
