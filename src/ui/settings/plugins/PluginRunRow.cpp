/*
 * Draws one finished run as a summary line that can open to its captured output. The constructor
 * fills every label of the line once from its own copy of the record, so there is nothing to
 * refresh later. The chevron and outside callers both go through setExpanded(), which builds the
 * lower part on opening and deletes it on closing. The pointer to that part is also the expanded
 * state, so the two cannot disagree.
 */
#include "ui/settings/plugins/PluginRunRow.h"

#include "model/plugins/PluginPageTexts.h"
#include "ui/kit/Disclosure.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolBadge.h"
#include "ui/kit/TextLabel.h"
#include "ui/settings/plugins/PluginOutputBlock.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavrine {

PluginRunRow::PluginRunRow(PluginRunRecord run, QWidget* parent)
    : QWidget(parent)
    , run_(std::move(run))
    , layout_(new QVBoxLayout(this)) {
    setObjectName(u"runRow:"_qs + run_.id);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    // The icon, its tint, the status word and the word's colour are all taken from this one look,
    // so they cannot contradict each other.
    const pluginpage::RunStatusLook look = pluginpage::runStatusLook(run_.status);

    auto* summary = new QWidget;
    auto* line = new QHBoxLayout(summary);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    chevron_ = new Disclosure;
    connect(chevron_, &Disclosure::toggled, this, &PluginRunRow::setExpanded);
    line->addWidget(chevron_);
    auto* icon = new SymbolBadge(18, 12, false);
    icon->setSymbol(look.symbol);
    icon->setTint(appearanceColor(look.tint), 0);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ =
        new TextLabel({}, run_.pluginName + u" · "_qs + run_.commandTitle,
                      Fonts::caption(FontWeight::semibold), AppearanceColor::system(SystemColor::primary));
    subtitle_ = new TextLabel({}, pluginpage::dateText(run_.startedAt) + u" · "_qs + title(run_.trigger),
                              Fonts::caption2(), AppearanceColor::system(SystemColor::secondary));
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    line->addLayout(texts, 1);
    duration_ = new TextLabel({}, pluginpage::durationText(run_),
                              Fonts::system(10, FontWeight::regular, FontDesign::monospaced),
                              AppearanceColor::system(SystemColor::secondary));
    line->addWidget(duration_);
    status_ = new TextLabel({}, look.word, Fonts::caption2(FontWeight::bold), appearanceColor(look.tint));
    status_->setLegible(true);
    // As wide as the widest status word, so that the durations stand in one column.
    status_->setAlignment(Qt::AlignRight);
    status_->setMinimumWidth(
        QFontMetrics(Fonts::caption2(FontWeight::bold)).horizontalAdvance(u"Cancelled"_qs) + 4);
    line->addWidget(status_);
    layout_->addWidget(summary);
}

void PluginRunRow::setExpanded(bool expanded) {
    // Without this return a second setExpanded(true) would add another lower part and lose the
    // pointer to the first.
    if (expanded == isExpanded())
        return;
    {
        // The chevron's own signal would expand the row a second time.
        const QSignalBlocker quiet(chevron_);
        chevron_->setChecked(expanded);
    }
    if (!expanded) {
        // Deleting the part also takes it out of the layout, along with its output blocks. The
        // pointer must be cleared too, since isExpanded() reads it.
        delete expanded_;
        expanded_ = nullptr;
        return;
    }
    expanded_ = new QWidget;
    auto* column = new QVBoxLayout(expanded_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Each stream gets a block only when it holds text: a run that wrote only errors shows just
    // "Error", and a silent run opens to an empty part.
    if (!run_.standardOutput.isEmpty())
        column->addWidget(new PluginOutputBlock(u"Output"_qs, run_.standardOutput));
    if (!run_.standardError.isEmpty())
        column->addWidget(new PluginOutputBlock(u"Error"_qs, run_.standardError));
    if (run_.outputWasTruncated) {
        auto* notice = new TextLabel(u"scissors"_qs, u"Output was truncated to protect app memory."_qs,
                                     Fonts::caption2(), AppearanceColor::system(SystemColor::orange));
        notice->setObjectName(u"truncationNotice"_qs);
        notice->setLegible(true);
        column->addWidget(notice);
    }
    // Added after the summary, the part always stands below it, because the layout holds nothing
    // else at this moment.
    layout_->addWidget(expanded_);
}

QString PluginRunRow::titleText() const {
    return title_->text();
}

QString PluginRunRow::subtitleText() const {
    return subtitle_->text();
}

QString PluginRunRow::durationText() const {
    return duration_->text();
}

QString PluginRunRow::statusWord() const {
    return status_->text();
}

} // namespace tavrine
