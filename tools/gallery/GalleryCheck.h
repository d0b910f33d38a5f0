#pragma once

// The gallery's check: every view as the gallery pictures it, in every look of every theme, searched
// for text shown smaller than it needs and for widgets that reach out of their containers, and every
// text measured against what is drawn behind it.
//
// What it finds:
// - "cut": text whose glyphs its widget or a container clips away (a wrapped label given too few
//   lines, a line wider than its label), unless a scroll bar shows that the rest is there to scroll to;
// - "ellipsis": text drawn with an ellipsis that is not its own, where the widget does not mean to
//   cut its text (setCutsText);
// - "hidden": a scroll area whose content is larger than its viewport on a side without a scroll bar
//   (a scroll bar that took the room of a line, content wider than a card that never scrolls sideways);
// - "overflow": a widget that reaches past its parent, where nothing scrolls it into view;
// - "unended": text a view cuts by design (one line, a capped height) without ending it in an ellipsis;
// - "hue": a colour made legible whose OKLCH hue moved more than a few degrees from its own;
// - "ring": a control the keyboard reaches that shows no ring when it has the focus, a ring reaching
//   out of the control, two rings, or a ring fainter than 3:1 against what lies under it;
// - "contrast": text below 4.5:1 (3:1 at 24 pixels, or 18.7 bold) against the pixels drawn behind its
//   glyphs, textures included. The ratio is that of the text's faintest tenth: the glyph pixels are
//   ranked by their contrast with the picture behind each, and the one at the tenth percentile counts.

#include "Gallery.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavrine::gallery {

struct GalleryFinding {
    QString view;
    QString look;   // the theme, with its colour scheme when the theme shows both
    QString kind;   // cut, ellipsis, unended, hue, ring, hidden, overflow, contrast
    QString widget; // the widget's place: its nearest named ancestors, its class and name
    QString text;   // the text concerned, when there is one
    QString detail;
    std::optional<double> ratio; // contrast findings

    friend bool operator==(const GalleryFinding&, const GalleryFinding&) = default;
};

// One line: view, look, kind, widget, text and detail.
QString describe(const GalleryFinding& finding);

// The looks a view is checked in: each theme in each colour scheme it shows (the themes with a
// look of their own show one).
struct GalleryLook {
    AppThemePreset preset;
    ColorScheme scheme;
    QString name;
};
std::vector<GalleryLook> galleryLooks();

// What the check finds in the view in one look.
std::vector<GalleryFinding> checkView(const GalleryView& view, const GalleryContext& context,
                                      const QString& lookName);

// What it finds in a widget tree that is already shown and laid out (for small fixtures).
std::vector<GalleryFinding> checkWidget(QWidget& root, ColorScheme scheme, const QString& view,
                                        const QString& lookName);

// A contrast finding the check lets pass while it waits for its fix: its view, look, widget and text
// (each number in it read as "#": a count or a duration may change from run to run), and the ratio it
// showed, below which it may not fall. Written one to a line, tab-separated, in that order
// (tests/gallery/contrast-allowances.tsv); lines starting with "#" are comments.
struct ContrastAllowance {
    QString view;
    QString look;
    QString widget;
    QString text;
    double ratio = 0;

    friend bool operator==(const ContrastAllowance&, const ContrastAllowance&) = default;
};

QString allowanceLine(const GalleryFinding& contrastFinding);
std::vector<ContrastAllowance> parseAllowances(const QString& text);

// What the check fails on in `view`, checked in `looks`: every finding but a contrast finding allowed
// at its ratio or a better one, and the allowances of that view and those looks that no finding needs
// any more.
struct CheckVerdict {
    std::vector<GalleryFinding> failures;
    std::vector<ContrastAllowance> unneeded;
};
CheckVerdict judge(const std::vector<GalleryFinding>& findings,
                   const std::vector<ContrastAllowance>& allowances, const QString& view,
                   const QStringList& looks);

} // namespace tavrine::gallery
