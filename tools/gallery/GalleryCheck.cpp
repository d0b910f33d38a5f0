#include "GalleryCheck.h"

#include "GalleryRender.h"
#include "TextProbe.h"

#include "core/appearance/AppearancePresets.h"
#include "core/appearance/Oklch.h"
#include "core/appearance/ThemeTokens.h"
#include "ui/kit/CutByDesign.h"
#include "ui/theme/Legibility.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tavrine::gallery {
namespace {

// Text at least this large (in pixels) needs 3:1; bold text from the smaller size.
constexpr double largeTextPixels = 24;
constexpr double largeBoldTextPixels = 18.66;
constexpr double textContrast = 4.5;
constexpr double largeTextContrast = 3.0;
// The share of a text's glyph pixels ranked faintest whose contrast counts.
constexpr double faintestShare = 0.1;
// A text counts as cut when more of its glyph pixels than this are clipped away: less is the edge of
// an accent or a descender's antialiasing.
constexpr double cutShare = 0.02;
constexpr int cutPixels = 6;
// A pixel changed by more than this after the text was drawn has something over it (a scrim is faint).
constexpr int overdrawnLevels = 3;
// The pictures are made at twice the size, as the gallery makes them.
constexpr qreal pictureScale = 2;
// A colour made legible keeps its hue within this many degrees of OKLCH hue, where both it and what
// it was made from have chroma enough to show one.
constexpr double hueTolerance = 5;
constexpr double hueChroma = 0.04;
// A focus ring: pixels that change by more than this when a control takes the focus; a ring's solid
// pixels stand out from what was there by 3:1.
constexpr int ringLevels = 24;
constexpr double ringContrast = 3.0;
// How far past a control a ring may reach (antialiasing), and the band inside its edge a ring lies in.
constexpr int ringSlack = 1;
constexpr int ringBand = 10;

SrgbColor plain(const QColor& color) {
    return SrgbColor{color.redF(), color.greenF(), color.blueF(), 1};
}

// The scroll area whose viewport `widget` is, or `widget` itself.
const QWidget* owner(const QWidget* widget) {
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
        area && area->viewport() == widget)
        return area;
    return widget;
}

bool isOwnName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(u"qt_"_qs);
}

QString className(const QWidget* widget) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(u"::"_qs);
    return colons < 0 ? name : name.mid(colons + 2);
}

// A name or text without what changes from run to run: a result's or a run's UUID, a temporary
// folder.
QString stableName(QString name) {
    static const QRegularExpression uuid(
        u"[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"_qs);
    static const QRegularExpression temporary(QRegularExpression::escape(QDir::tempPath()) + u"/[^/\\s]+"_qs);
    return name.replace(uuid, u"*"_qs).replace(temporary, u"*"_qs);
}

// The text that tells a finding's widget from others of its place, each number in it read as "#": a
// count, a duration or a time may change from run to run.
QString identifyingText(const QString& text) {
    static const QRegularExpression digits(u"\\d+"_qs);
    return QString(text).replace(digits, u"#"_qs);
}

// The widget's nearest named ancestor, its class and its own name.
QString place(const QWidget* widget) {
    widget = owner(widget);
    QString result = className(widget);
    if (isOwnName(widget->objectName()))
        result += u'#' + stableName(widget->objectName());
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (isOwnName(up->objectName()))
            return stableName(up->objectName()) + u" > "_qs + result;
    }
    return result;
}

// The texts a widget holds as its own, so that an ellipsis among them is not a cut.
QStringList ownTexts(const QWidget* widget) {
    QStringList texts{widget->accessibleName(), widget->property("text").toString(), widget->toolTip()};
    if (auto* box = qobject_cast<const QComboBox*>(widget)) {
        for (int index = 0; index < box->count(); ++index)
            texts.append(box->itemText(index));
    }
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        texts.append(edit->toPlainText());
    if (auto* edit = qobject_cast<const QTextEdit*>(widget))
        texts.append(edit->toPlainText());
    return texts;
}

// Whether `widget` means to cut what it draws: a field scrolls its text to the cursor.
bool drawsCutByDesign(const QWidget* widget) {
    return isCutByDesign(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

// Whether `widget`, or a container it is in, means to cut its content (a strip that scrolls
// without a scroll bar cuts the tiles at its ends).
bool inCutByDesign(const QWidget* widget) {
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        if (drawsCutByDesign(up))
            return true;
    }
    return false;
}

// Whether a scroll area around `widget` shows a scroll bar, so that what it clips can be reached.
bool scrollsIntoView(const QWidget* widget) {
    for (const QWidget* up = widget; up; up = up->parentWidget()) {
        auto* area = qobject_cast<const QAbstractScrollArea*>(up);
        if (!area)
            continue;
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (bar->isVisible() && bar->maximum() > bar->minimum())
                return true;
        }
    }
    return false;
}

QColor over(const QColor& top, const QColor& bottom) {
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

bool isLarge(const QFont& font) {
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return pixels >= largeTextPixels || (font.weight() >= QFont::Bold && pixels >= largeBoldTextPixels);
}

// Marks without a letter or a digit ("+" corners of a box, a lone ellipsis) draw a shape, not words.
bool isOrnament(const QString& text) {
    return std::none_of(text.cbegin(), text.cend(), [](QChar each) { return each.isLetterOrNumber(); });
}

QString shortened(const QString& text) {
    const QString line = text.simplified();
    return line.size() > 60 ? line.left(57) + u"..."_qs : line;
}

struct TextPixels {
    int ink = 0;       // glyph pixels
    int cut = 0;       // of those, clipped away
    int shown = 0;     // glyph pixels inside the clip
    int overdrawn = 0; // of those, with something drawn over them afterwards
    QPoint cutSide;    // where the clipped pixels lie from the shown ones, in sign
    std::vector<double> ratios;
};

TextPixels measure(const ProbedText& text) {
    TextPixels pixels;
    qint64 cutX = 0, cutY = 0, shownX = 0, shownY = 0;
    for (int y = 0; y < text.area.height(); ++y) {
        const uchar* ink = text.ink.constScanLine(y);
        const uchar* shown = text.shown.constScanLine(y);
        const auto* behind = reinterpret_cast<const QRgb*>(text.behind.constScanLine(y));
        const auto* after = reinterpret_cast<const QRgb*>(text.after.constScanLine(y));
        for (int x = 0; x < text.area.width(); ++x) {
            if (ink[x] >= 128) {
                ++pixels.ink;
                if (shown[x] < 64) {
                    ++pixels.cut;
                    cutX += x;
                    cutY += y;
                }
            }
            if (shown[x] < 128)
                continue;
            ++pixels.shown;
            shownX += x;
            shownY += y;
            const QColor background = QColor::fromRgba(qUnpremultiply(behind[x]));
            const QColor later = QColor::fromRgba(qUnpremultiply(after[x]));
            if (std::max({std::abs(background.red() - later.red()),
                          std::abs(background.green() - later.green()),
                          std::abs(background.blue() - later.blue())}) > overdrawnLevels)
                ++pixels.overdrawn;
            pixels.ratios.push_back(contrastRatio(over(text.color, background), background));
        }
    }
    if (pixels.cut > 0 && pixels.shown > 0) {
        const double dx = double(cutX) / pixels.cut - double(shownX) / pixels.shown;
        const double dy = double(cutY) / pixels.cut - double(shownY) / pixels.shown;
        pixels.cutSide =
            std::abs(dx) > std::abs(dy) ? QPoint(dx > 0 ? 1 : -1, 0) : QPoint(0, dy > 0 ? 1 : -1);
    }
    return pixels;
}

QString side(QPoint direction) {
    if (direction.isNull())
        return u"every side"_qs;
    if (direction.x() > 0)
        return u"right"_qs;
    if (direction.x() < 0)
        return u"left"_qs;
    if (direction.y() < 0)
        return u"top"_qs;
    return u"bottom"_qs;
}

class Checker {
public:
    Checker(QWidget& root, QString view, QString look)
        : root_(root)
        , view_(std::move(view))
        , look_(std::move(look)) {}

    void checkGeometry() {
        // The root's widgets, and those of the windows it opened (a sheet it pictures).
        QList<QWidget*> widgets = root_.findChildren<QWidget*>();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != &root_ && window->isVisible())
                widgets += window->findChildren<QWidget*>();
        }
        for (QWidget* widget : widgets) {
            if (!widget->isVisible() || widget->isWindow() || widget->size().isEmpty())
                continue;
            checkScrollArea(widget);
            QWidget* parent = widget->parentWidget();
            if (!parent || !parent->isVisible() || owner(parent) != parent)
                continue;
            // A scroll area places its own bars and viewport; what is inside the viewport scrolls.
            if (qobject_cast<QAbstractScrollArea*>(parent))
                continue;
            const QRect inside = parent->rect().adjusted(-1, -1, 1, 1);
            const QRect geometry = widget->geometry();
            if (inside.contains(geometry))
                continue;
            QStringList past;
            if (geometry.right() > inside.right())
                past.append(QString::number(geometry.right() - parent->rect().right()) + u" px right"_qs);
            if (geometry.bottom() > inside.bottom())
                past.append(QString::number(geometry.bottom() - parent->rect().bottom()) + u" px below"_qs);
            if (geometry.left() < inside.left())
                past.append(QString::number(-geometry.left()) + u" px left"_qs);
            if (geometry.top() < inside.top())
                past.append(QString::number(-geometry.top()) + u" px above"_qs);
            add(u"overflow"_qs, widget, {},
                u"reaches "_qs + past.join(u", "_qs) + u" of "_qs + place(parent) + u" ("_qs +
                    QString::number(geometry.width()) + u"x"_qs + QString::number(geometry.height()) +
                    u" in "_qs + QString::number(parent->width()) + u"x"_qs +
                    QString::number(parent->height()) + u")"_qs);
        }
    }

    void checkTexts(const ProbedPicture& picture) {
        for (const ProbedText& text : picture.texts) {
            if (!text.widget || !text.widget->isVisible() || text.text.trimmed().isEmpty())
                continue;
            const QWidget* widget = owner(text.widget);
            const TextPixels pixels = measure(text);
            if (pixels.ink == 0)
                continue;
            const bool cut = pixels.cut > std::max(double(cutPixels), cutShare * pixels.ink);
            if (text.text.contains(u'\u2026'))
                ended_.insert(widget);
            // A view that means to cut its text ends what it cuts with an ellipsis (a field scrolls
            // its text instead); one that cuts a line without it reads as if that were all.
            if (cut && !isOrnament(text.text) && isCutByDesign(widget) && !drawsScrolledText(widget) &&
                !scrollsIntoView(text.widget))
                unended_.emplace(widget, text.text);
            checkHue(widget, text);
            if (cut && !isOrnament(text.text) && !inCutByDesign(widget) && !scrollsIntoView(text.widget)) {
                add(u"cut"_qs, widget, text.text,
                    pixels.cut == pixels.ink
                        ? u"clipped away whole"_qs
                        : QString::number(100 * pixels.cut / pixels.ink) +
                              u"% of its glyphs clipped at the "_qs + side(pixels.cutSide));
            }
            if (text.text.contains(u'\u2026') && !drawsCutByDesign(widget)) {
                const QStringList own = ownTexts(widget);
                const bool isOwn = std::any_of(own.cbegin(), own.cend(),
                                               [&](const QString& each) { return each.contains(text.text); });
                if (!isOwn)
                    add(u"ellipsis"_qs, widget, text.text, u"drawn cut with an ellipsis"_qs);
            }
            // Text under an overlay (the panel under the detail card) is not there to be read.
            if (pixels.shown == 0 || pixels.overdrawn * 2 > pixels.shown || isOrnament(text.text))
                continue;
            std::vector<double> ratios = pixels.ratios;
            const auto faintest = ratios.begin() + qsizetype(faintestShare * double(ratios.size() - 1));
            std::nth_element(ratios.begin(), faintest, ratios.end());
            const double ratio = *faintest;
            const double needed = isLarge(text.font) ? largeTextContrast : textContrast;
            if (ratio >= needed)
                continue;
            // One finding per widget, named by its whole text (its accessible name) or else by its
            // first, with its faintest ratio: a paragraph is one finding, not one per line.
            Faint& faint = faintest_[widget];
            if (faint.order == 0)
                faint = {widget->accessibleName().isEmpty() ? text.text : widget->accessibleName(),
                         text.text,
                         text.color,
                         ratio,
                         needed,
                         ++faintOrder_};
            else if (ratio < faint.ratio) {
                faint.drawn = text.text;
                faint.ratio = ratio;
                faint.color = text.color;
                faint.needed = needed;
            }
        }
    }

    // Takes the focus to each control the keyboard reaches in turn, and looks at what changes: one
    // ring, inside the control, that stands out from what is under it.
    void checkRings(QWidget& root) {
        QApplication::setActiveWindow(root.window());
        // The frame itself holds the focus between two looks, so that no control shows a ring then.
        const Qt::FocusPolicy policy = root.focusPolicy();
        root.setFocusPolicy(Qt::StrongFocus);
        const auto grab = [&](const QRect& area) {
            QCoreApplication::processEvents();
            return root.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        };
        for (QWidget* control : root.findChildren<QWidget*>()) {
            // A control its scrolled area shows only in part is looked at where it shows whole.
            if (!isRingedControl(control) || control->visibleRegion().boundingRect() != control->rect())
                continue;
            const QRect frame(control->mapTo(&root, QPoint()), control->size());
            const QRect area = frame.adjusted(-6, -6, 6, 6) & root.rect();
            root.setFocus(Qt::OtherFocusReason);
            const QImage before = grab(area);
            control->setFocus(Qt::TabFocusReason);
            if (!control->hasFocus())
                continue;
            const QImage after = grab(area);
            judgeRing(control, before, after, frame.translated(-area.topLeft()));
        }
        root.setFocus(Qt::OtherFocusReason);
        root.setFocusPolicy(policy);
    }

    std::vector<GalleryFinding> findings() {
        for (const auto& [widget, text] : unended_) {
            if (!ended_.contains(widget))
                add(u"unended"_qs, widget, text, u"cut without an ellipsis"_qs);
        }
        unended_.clear();
        ended_.clear();
        std::vector<std::pair<const QWidget*, Faint>> faint(faintest_.cbegin(), faintest_.cend());
        std::sort(faint.begin(), faint.end(), [](const auto& first, const auto& second) {
            return first.second.order < second.second.order;
        });
        for (const auto& [widget, text] : faint) {
            // Rounded down, so that a ratio shown as 4.5:1 passes.
            const double shown = std::floor(text.ratio * 10) / 10;
            GalleryFinding& finding =
                add(u"contrast"_qs, widget, text.text,
                    QString::asprintf("%.1f:1 where %.1f:1 is needed (%s, \"%s\")", shown, text.needed,
                                      qPrintable(text.color.name(QColor::HexArgb)),
                                      qPrintable(shortened(text.drawn))));
            finding.ratio = shown;
        }
        faintest_.clear();
        // One finding per place and kind: a paragraph cut at its foot is one fault, not one per line;
        // two widgets of one place with the same text are one, at the fainter's ratio.
        std::vector<GalleryFinding> unique;
        for (const GalleryFinding& finding : findings_) {
            const auto seen = std::find_if(unique.begin(), unique.end(), [&](const GalleryFinding& each) {
                return each.kind == finding.kind && each.widget == finding.widget &&
                       (finding.kind != u"contrast"_qs ||
                        identifyingText(each.text) == identifyingText(finding.text));
            });
            if (seen == unique.end())
                unique.push_back(finding);
            else if (finding.ratio && seen->ratio && *finding.ratio < *seen->ratio)
                *seen = finding;
        }
        return unique;
    }

private:
    static bool drawsScrolledText(const QWidget* widget) {
        return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
    }

    // Controls that draw their own ring: buttons and pickers the keyboard reaches. Text fields and
    // views show the focus by their cursor and selection.
    static bool isRingedControl(const QWidget* widget) {
        return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
               (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget));
    }

    void checkHue(const QWidget* widget, const ProbedText& text) {
        const std::optional<QColor> source = legibleSource(text.color);
        if (!source || source->alphaF() < 1)
            return;
        const OklchColor from = toOklch(plain(*source)), to = toOklch(plain(text.color));
        if (from.chroma < hueChroma || to.chroma < hueChroma)
            return;
        const double turn = std::abs(from.hue - to.hue);
        const double degrees = std::min(turn, 360 - turn);
        if (degrees > hueTolerance)
            add(u"hue"_qs, widget, text.text,
                QString::asprintf("%s drawn as %s, %.0f degrees of hue away", qPrintable(source->name()),
                                  qPrintable(text.color.name()), degrees));
    }

    void judgeRing(const QWidget* control, const QImage& before, const QImage& after, const QRect& frame) {
        const auto changed = [&](int x, int y) {
            const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
            return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))}) > ringLevels;
        };
        int inside = 0, outside = 0;
        std::vector<double> ratios;
        const QRect allowed = frame.adjusted(-ringSlack, -ringSlack, ringSlack, ringSlack);
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (!changed(x, y))
                    continue;
                if (!allowed.contains(x, y)) {
                    ++outside;
                    continue;
                }
                ++inside;
                ratios.push_back(contrastRatio(after.pixelColor(x, y), before.pixelColor(x, y)));
            }
        }
        if (inside == 0 && outside == 0) {
            add(u"ring"_qs, control, {}, u"shows no focus ring"_qs);
            return;
        }
        if (outside > 0)
            add(u"ring"_qs, control, {}, QString::number(outside) + u" px of ring outside the control"_qs);
        // Rings met along the middle line from each side: a second one is a second ring.
        const auto ringsFrom = [&](QPoint start, QPoint step) {
            int rings = 0;
            bool in = false;
            for (int i = 0; i < ringBand; ++i) {
                const QPoint at = start + i * step;
                if (!after.rect().contains(at))
                    break;
                const bool now = changed(at.x(), at.y());
                rings += now && !in ? 1 : 0;
                in = now;
            }
            return rings;
        };
        const int middleY = frame.center().y(), middleX = frame.center().x();
        const int left = ringsFrom(QPoint(frame.left() - ringBand / 2, middleY), QPoint(1, 0));
        const int right = ringsFrom(QPoint(frame.right() + ringBand / 2, middleY), QPoint(-1, 0));
        const int top = ringsFrom(QPoint(middleX, frame.top() - ringBand / 2), QPoint(0, 1));
        if (left > 1 && right > 1 && top > 1)
            add(u"ring"_qs, control, {}, u"two rings"_qs);
        if (ratios.empty())
            return;
        // The ring's core: a curved ring of two pixels is mostly antialiased edge, so the strongest
        // tenth of what changed.
        const auto solid = ratios.begin() + qsizetype(0.9 * double(ratios.size() - 1));
        std::nth_element(ratios.begin(), solid, ratios.end());
        if (*solid < ringContrast)
            add(u"ring"_qs, control, {},
                QString::asprintf("a faint ring: %.1f:1 where %.1f:1 is needed", *solid, ringContrast));
    }

    void checkScrollArea(QWidget* widget) {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        if (!area || inCutByDesign(area))
            return;
        for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (bar->maximum() <= bar->minimum() || bar->isVisible())
                continue;
            const bool sideways = bar->orientation() == Qt::Horizontal;
            add(u"hidden"_qs, area, {},
                QString::number(bar->maximum() - bar->minimum()) +
                    (qobject_cast<QPlainTextEdit*>(area) && !sideways ? u" line(s)"_qs : u" px"_qs) +
                    u" of content "_qs + (sideways ? u"to the right"_qs : u"below"_qs) +
                    u" with no scroll bar to show it"_qs);
        }
    }

    GalleryFinding& add(const QString& kind, const QWidget* widget, const QString& text,
                        const QString& detail) {
        findings_.push_back(
            {view_, look_, kind, place(widget), shortened(stableName(text)), detail, std::nullopt});
        return findings_.back();
    }

    struct Faint {
        QString text;  // the widget's
        QString drawn; // the faintest text drawn
        QColor color;
        double ratio = 0;
        double needed = 0;
        int order = 0;
    };

    QWidget& root_;
    QString view_;
    QString look_;
    std::vector<GalleryFinding> findings_;
    std::map<const QWidget*, Faint> faintest_;
    std::map<const QWidget*, QString> unended_; // views that cut a text, with its first such text
    std::set<const QWidget*> ended_;            // views that drew an ellipsis
    int faintOrder_ = 0;
};

} // namespace

QString allowanceLine(const GalleryFinding& finding) {
    return QStringList{finding.view, finding.look, finding.widget, identifyingText(finding.text),
                       QString::number(finding.ratio.value_or(0), 'f', 1)}
        .join(u'\t');
}

std::vector<ContrastAllowance> parseAllowances(const QString& text) {
    std::vector<ContrastAllowance> allowances;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 5)
            continue;
        allowances.push_back({fields[0], fields[1], fields[2], fields[3], fields[4].toDouble()});
    }
    return allowances;
}

CheckVerdict judge(const std::vector<GalleryFinding>& findings,
                   const std::vector<ContrastAllowance>& allowances, const QString& view,
                   const QStringList& looks) {
    CheckVerdict verdict;
    std::vector<bool> used(allowances.size(), false);
    for (const GalleryFinding& finding : findings) {
        bool allowed = false;
        for (std::size_t index = 0; index < allowances.size() && finding.kind == u"contrast"_qs; ++index) {
            const ContrastAllowance& allowance = allowances[index];
            if (allowance.view == finding.view && allowance.look == finding.look &&
                allowance.widget == finding.widget && allowance.text == identifyingText(finding.text)) {
                used[index] = true;
                allowed = finding.ratio.value_or(0) >= allowance.ratio;
                break;
            }
        }
        if (!allowed)
            verdict.failures.push_back(finding);
    }
    for (std::size_t index = 0; index < allowances.size(); ++index) {
        const ContrastAllowance& allowance = allowances[index];
        if (!used[index] && allowance.view == view && looks.contains(allowance.look))
            verdict.unneeded.push_back(allowance);
    }
    return verdict;
}

QString describe(const GalleryFinding& finding) {
    QString line =
        finding.view + u" ["_qs + finding.look + u"] "_qs + finding.kind + u": "_qs + finding.widget;
    if (!finding.text.isEmpty())
        line += u" \""_qs + finding.text + u'"';
    return line + u": "_qs + finding.detail;
}

std::vector<GalleryLook> galleryLooks() {
    std::vector<GalleryLook> looks;
    for (AppThemePreset preset : allAppThemePresets) {
        const bool both =
            readableColorScheme(preset, ColorScheme::light) != readableColorScheme(preset, ColorScheme::dark);
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            if (!both && scheme == ColorScheme::dark)
                continue;
            QString name = rawValue(preset);
            if (both)
                name += scheme == ColorScheme::dark ? u"-dark"_qs : u"-light"_qs;
            looks.push_back({preset, scheme, name});
        }
    }
    return looks;
}

std::vector<GalleryFinding> checkWidget(QWidget& root, ColorScheme scheme, const QString& view,
                                        const QString& lookName) {
    Checker checker(root, view, lookName);
    checker.checkGeometry();
    const ProbedPicture picture =
        probeText(root.size(), pictureScale, [&](QPainter& painter) { paintFrame(root, painter, scheme); });
    checker.checkTexts(picture);
    std::vector<GalleryFinding> findings = checker.findings();
    Checker rings(root, view, lookName);
    rings.checkRings(root);
    for (GalleryFinding& finding : rings.findings())
        findings.push_back(std::move(finding));
    return findings;
}

std::vector<GalleryFinding> checkView(const GalleryView& view, const GalleryContext& context,
                                      const QString& lookName) {
    const std::unique_ptr<QWidget> frame = frameView(view, context);
    return checkWidget(*frame, context.scheme, view.name, lookName);
}

} // namespace tavrine::gallery
