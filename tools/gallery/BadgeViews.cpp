// The badge glyphs, pills, stacks and the small labels of the panel.

#include "Gallery.h"
#include "GalleryLayout.h"

#include "core/appearance/BadgePalette.h"
#include "core/appearance/BadgeThemeIcon.h"
#include "core/appearance/PanelThemeColors.h"
#include "core/appearance/TypeBadgeDefaultsStore.h"
#include "ui/badges/BadgeGlyphView.h"
#include "ui/badges/BadgePill.h"
#include "ui/badges/BadgeStack.h"
#include "ui/badges/BugIDBadge.h"
#include "ui/badges/InlineBadge.h"
#include "ui/badges/KeyHint.h"
#include "ui/badges/ScriptLanguagePill.h"
#include "ui/badges/StatusPill.h"
#include "ui/theme/ResourceLocator.h"
#include "ui/theme/SymbolRegistry.h"
#include "ui/theme/ThemeScope.h"

#include <QFile>
#include <QGridLayout>
#include <QPainter>
#include <QTextStream>

namespace tavrine::gallery {
namespace {

const std::array<TavrineItemType, 5> itemTypes{TavrineItemType::command, TavrineItemType::commandGroup,
                                               TavrineItemType::bug, TavrineItemType::script,
                                               TavrineItemType::note};

ResolvedBadge presetBadge(TypeBadgePreset preset, TavrineItemType type) {
    const TypeBadgeDefault badge = TypeBadgeDefaultsStore::presetDefaults(preset).at(type);
    return ResolvedBadge{
        badge.label, badge.icon, BadgeThemeIcon::url(badge.imageIcon, ResourceLocator::root()),
        badge.imageIcon.has_value(),
        BadgePalette::optionalColor(badge.color).value_or(AppearanceColor::system(SystemColor::secondary))};
}

} // namespace

// Every badge preset's five behaviour badges as pills under the theme, the font preset the theme
// recommends; each preset's name above its row, so that the five pills of the widest font fit the
// frame.
GALLERY_VIEW(badgeSets, 560, 390) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(4);
    int row = 0;
    for (TypeBadgePreset preset : allTypeBadgePresets) {
        layout->addWidget(caption(title(preset)), row++, 0, 1, int(itemTypes.size()));
        int column = 0;
        for (TavrineItemType type : itemTypes)
            layout->addWidget(new BadgePill(presetBadge(preset, type), recommendedFont(gallery.preset)), row,
                              column++, Qt::AlignLeft);
        layout->setRowMinimumHeight(++row, 6);
        ++row;
    }
    layout->setColumnStretch(int(itemTypes.size()), 1);
    return onRow(grid);
}

// Stacks as result rows show them: with an identity badge (a hexadecimal colour, a name colour, a
// long label that shrinks) and without.
GALLERY_VIEW(badgeStacks, 560, 150) {
    QSettings settings(gallery.scratchFolder + u"/badges.ini"_qs, QSettings::IniFormat);
    TypeBadgeDefaultsStore::applyPreset(recommendedBadgePreset(gallery.preset), settings);
    const TypeBadgeDefaults defaults = TypeBadgeDefaults::read(settings, 0);
    auto item = [](TavrineItemType type, std::optional<TavrineDisplay> display) {
        TavrineItem entry;
        entry.type = type;
        entry.sourcePath = u"/library/Notes/a.md"_qs;
        entry.relativePath = u"Notes/a.md"_qs;
        entry.display = std::move(display);
        return entry;
    };
    const AppFontPreset font = recommendedFont(gallery.preset);
    auto* holder = row({
        new BadgeStack(item(TavrineItemType::command, std::nullopt), defaults, font),
        new BadgeStack(
            item(TavrineItemType::bug, TavrineDisplay{u"Acme"_qs, u"building.2"_qs, {}, {}, u"#1e90ff"_qs}),
            defaults, font),
        new BadgeStack(
            item(TavrineItemType::script, TavrineDisplay{u"Kubernetes"_qs, {}, {}, {}, u"purple"_qs}),
            defaults, font),
        new BadgeStack(item(TavrineItemType::note,
                            TavrineDisplay{u"Very long vendor name"_qs, u"seal"_qs, {}, {}, u"teal"_qs}),
                       defaults, font),
        new BadgeStack(
            item(TavrineItemType::commandGroup, TavrineDisplay{u"Ops"_qs, u"OP"_qs, {}, {}, u"green"_qs}),
            defaults, font),
    });
    return onRow(holder);
}

GALLERY_VIEW(pillsAndHints, 600, 250) {
    auto* hints =
        new FooterStrip({new KeyHint(u"return"_qs, u"Copy"_qs), new KeyHint(u"arrow.right"_qs, u"Details"_qs),
                         new KeyHint(u"escape"_qs, u"Close"_qs)});
    // The row's badges on a row; the header's status pills on the bare panel, as in the search header.
    return column({
        onRow(column({
            row({new BugIDBadge(u"BUG-2041"_qs, true), new BugIDBadge(u"INC-77120"_qs, false)}),
            row({new ScriptLanguagePill(u" Python "_qs, true), new ScriptLanguagePill(u"bash"_qs, true),
                 new ScriptLanguagePill(u"TS"_qs, true), new ScriptLanguagePill(u"ruby"_qs, true),
                 new ScriptLanguagePill(u"perl"_qs, true), new ScriptLanguagePill(u""_qs, false)}),
            row({new InlineBadge(u"COMMAND"_qs), new InlineBadge(u"3 variants"_qs)}),
        })),
        row({new StatusPill(u"exclamationmark.triangle.fill"_qs, u"2 issues"_qs, true),
             new StatusPill(u"checkmark.circle"_qs, u"Indexed 240 items"_qs, false)}),
        hints,
    });
}

namespace {

// Every symbol of the table at the badge glyph size, with the lettering fallbacks beside them, to
// check that glyphs sit centred and read at their size.
class SymbolSheet : public QWidget {
public:
    SymbolSheet() {
        QFile file(ResourceLocator::path(u"symbols/symbols.tsv"));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream stream(&file);
            while (!stream.atEnd()) {
                const QString line = stream.readLine();
                if (!line.isEmpty() && !line.startsWith(u'#'))
                    names_ << line.section(u'\t', 0, 0);
            }
        }
        names_ << u">"_qs << u"\u25A3"_qs << u"#"_qs << u"{}"_qs << u"\u00B6"_qs << u"text:tag"_qs << u"?"_qs;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeContext theme = ThemeScope::context(this);
        const int columns = 24;
        const qreal cell = 24;
        for (int i = 0; i < names_.size(); ++i) {
            const QRectF box((i % columns) * cell, (i / columns) * cell, cell, cell);
            painter.fillRect(box.adjusted(1, 1, -1, -1), theme.system(SystemColor::primary, 0.04));
            paintBadgeGlyph(painter, box, names_[i], 12, theme.system(SystemColor::primary));
        }
    }

private:
    QStringList names_;
};

} // namespace

GALLERY_VIEW(symbols, 620, 330) {
    return new SymbolSheet;
}

} // namespace tavrine::gallery
