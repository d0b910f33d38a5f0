/*
 * Shows the search editor's state in its widgets and reports what the user does. State comes in
 * through showState, which updates the pills, the draft, the main text and then the focus, in that
 * order, because the choice of focus depends on whether the draft is shown. Typing, pill removal
 * and focus changes go out through callbacks_, and each callback is tested before it is called, so
 * the field also works with none set. applyTheme and paintEvent use the same test for an input
 * background, so the margins and the painted background come and go together.
 */
#include "ui/panel/TokenizedSearchField.h"

#include "core/appearance/PanelThemeColors.h"
#include "ui/kit/Fonts.h"
#include "ui/panel/FilterPills.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedSearchInputBackground.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace tavrine {

namespace {

// Around the field under every theme with an input background: 10 left and right, 8 above and below.
const QMargins inputPadding(10, 8, 10, 8);

bool drawsInputBackground(AppThemePreset preset) {
    return preset != AppThemePreset::nativeGlass;
}

} // namespace

TokenizedSearchField::TokenizedSearchField(QWidget* parent)
    : QWidget(parent)
    , layout_(new QHBoxLayout(this))
    , main_(new QLineEdit(this))
    , draft_(new FilterDraftPill(this)) {
    setObjectName(u"tokenizedSearchField"_qs);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout_->setSpacing(8);
    layout_->addWidget(draft_);
    layout_->addWidget(main_, 1);
    draft_->hide();
    main_->setObjectName(u"mainSearchField"_qs);
    main_->setFrame(false);
    main_->setAttribute(Qt::WA_MacShowFocusRect, false);
    main_->setTextMargins(0, 0, 0, 0);
    // eventFilter sees the focus events of both line edits through these two filters; without them
    // a click into a field would not be reported.
    main_->installEventFilter(this);
    draft_->field()->installEventFilter(this);
    // QLineEdit sends textEdited for the user's edits but not for setText, so the text that
    // showState writes does not come back as an edit.
    connect(main_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (callbacks_.mainEdited)
            callbacks_.mainEdited(text);
    });
    connect(draft_->field(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (callbacks_.draftEdited)
            callbacks_.draftEdited(text);
    });
    setFontPreset(AppFontPreset::systemRounded);
    applyTheme();
}

void TokenizedSearchField::setCallbacks(SearchFieldCallbacks callbacks) {
    callbacks_ = std::move(callbacks);
}

void TokenizedSearchField::setFontPreset(AppFontPreset preset) {
    main_->setFont(Fonts::preset(preset, 21, FontWeight::medium));
}

void TokenizedSearchField::showState(const SearchFieldState& state, const QStringList& pills,
                                     const QString& placeholder) {
    // Pills are rebuilt only when the list differs, so typing in the main field leaves the
    // existing pill widgets alone. Deleting a pill also takes it out of the layout.
    if (pills != pillValues_) {
        for (SearchFilterPill* pill : pills_)
            delete pill;
        pills_.clear();
        int at = 0;
        for (const QString& value : pills) {
            auto* pill = new SearchFilterPill(value, [this, value] {
                if (callbacks_.removeFilter)
                    callbacks_.removeFilter(value);
            });
            // Counting from 0 puts the pills in front in list order: two pills take places 0 and
            // 1, the draft moves to 2 and the main field to 3.
            layout_->insertWidget(at++, pill);
            pills_.push_back(pill);
        }
        pillValues_ = pills;
    }
    if (state.filterDraft) {
        draft_->setDraft(*state.filterDraft);
        draft_->setVisible(true);
    } else {
        draft_->setVisible(false);
    }
    if (main_->text() != state.searchDraft) {
        // A text the model gives back (filters rejoin words with single spaces) keeps the cursor
        // where it was, as far as the new text reaches.
        const int cursor = main_->cursorPosition();
        // Both values are read before setText, which moves the cursor to the end. A cursor at the
        // end stays there when the text grows; one at 5 in a text that shrinks to 3 characters
        // goes to 3.
        const bool atEnd = cursor == main_->text().size();
        main_->setText(state.searchDraft);
        main_->setCursorPosition(atEnd ? int(state.searchDraft.size())
                                       : std::min<int>(cursor, int(state.searchDraft.size())));
    }
    if (main_->placeholderText() != placeholder)
        main_->setPlaceholderText(placeholder);
    applyFocus(state.focusedField);
}

// With no field named, the focus stays wherever it is.
void TokenizedSearchField::applyFocus(std::optional<SearchInputFocus> focus) {
    if (!focus)
        return;
    // isVisibleTo asks whether the draft is shown inside this field, even while the window itself
    // is still hidden. A request for a hidden draft goes to the main field.
    QLineEdit* target =
        *focus == SearchInputFocus::filter && draft_->isVisibleTo(this) ? draft_->field() : main_;
    // Focus given here passes through eventFilter like a click's, so callbacks_.focused hears of
    // it too.
    if (!target->hasFocus())
        target->setFocus(Qt::OtherFocusReason);
}

void TokenizedSearchField::applyTheme() {
    const ThemeContext theme = ThemeScope::context(this);
    const PanelThemeColors colors = panelThemeColors(theme.preset());
    QPalette palette = main_->palette();
    const QColor field = searchInputBacking(theme, textBacking(theme, Backing::panel));
    palette.setColor(QPalette::Text, legibleOn(theme.color(colors.searchInputText), field));
    // The empty field's hint text: faint, as far as it still reads on the field.
    palette.setColor(QPalette::PlaceholderText, legibleOn(theme.color(colors.searchPlaceholder), field));
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, theme.color(theme.tokens.accent));
    // The palette is set on the main field and not on this widget, so it does not bring
    // changeEvent here back into applyTheme.
    main_->setPalette(palette);
    layout_->setContentsMargins(drawsInputBackground(theme.preset()) ? inputPadding : QMargins());
    update();
}

void TokenizedSearchField::paintEvent(QPaintEvent*) {
    const ThemeContext theme = ThemeScope::context(this);
    if (!drawsInputBackground(theme.preset()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSearchInputBackground(painter, rect(), theme);
}

void TokenizedSearchField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
    QWidget::changeEvent(event);
}

bool TokenizedSearchField::eventFilter(QObject* watched, QEvent* event) {
    // Filters sit on two fields only, so a watched object other than main_ is the draft's field.
    // The event is then passed on, and the field still handles its own focus.
    if (event->type() == QEvent::FocusIn && callbacks_.focused)
        callbacks_.focused(watched == main_ ? SearchInputFocus::main : SearchInputFocus::filter);
    return QWidget::eventFilter(watched, event);
}

} // namespace tavrine
