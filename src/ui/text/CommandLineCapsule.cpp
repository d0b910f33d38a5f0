#include "ui/text/CommandLineCapsule.h"

#include "core/appearance/CommandLineStyle.h"
#include "ui/kit/CutByDesign.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolButton.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/SurfaceCache.h"
#include "ui/theme/ThemedCommandCapsule.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QTextLine>
#include <QToolTip>

#include <cmath>

namespace tavrine {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

QFont commandFont(bool compact) {
    return Fonts::system(compact ? 12 : 14, FontWeight::semibold, FontDesign::monospaced);
}

QFont prefixFont(bool compact) {
    return Fonts::system(compact ? 12 : 14, FontWeight::black, FontDesign::monospaced);
}

// Token colours read as body text does on their capsule.
constexpr double commandTextContrast = 4.5;

} // namespace

QColor commandCapsuleSurface(const ThemeContext& theme) {
    return commandCapsuleBacking(theme, textBacking(theme));
}

QColor commandTokenColor(ShellTokenKind kind, const ThemeContext& theme) {
    const QColor color = theme.color(shellTokenColor(kind, theme.preset()));
    // The desktop's bright colours fade on the light capsules (nativeGlass's grey, sakuraArchive's
    // pink); plain words are already the theme's text colour.
    if (kind == ShellTokenKind::plain)
        return color;
    return legibleOn(color, commandCapsuleSurface(theme), commandTextContrast);
}

CommandLineMetrics CommandLineMetrics::forSize(bool compact) {
    if (compact)
        return {12, 18, QSizeF(22, 20), 9, 5, 6};
    return {14, 22, QSizeF(26, 24), 12, 7, 9};
}

// SelectableCommandLine

struct SelectableCommandLine::Laid {
    QTextLayout layout;
    QString displayed;
    int width = -1;
    ThemeContext theme;
};

SelectableCommandLine::SelectableCommandLine(bool compact, QWidget* parent)
    : SelectableTextView(parent)
    , compact_(compact) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(CommandLineMetrics::forSize(compact).lineHeight));
    // One line, cut at its end; the tooltip and the copy keep the whole command.
    setCutByDesign(this);
}

void SelectableCommandLine::setCommand(const QString& command, const SearchHighlight& highlight) {
    std::vector<ShellToken> tokens = shellTokens(command);
    QString shown = shellTokensText(tokens);
    // Matches are found in the shown text, never in the command as given.
    std::vector<text::TextRange> ranges =
        shown.isEmpty() ? std::vector<text::TextRange>{} : highlight.matchRanges(shown);
    if (shown == shown_ && ranges == ranges_ && tokens == tokens_)
        return;
    if (shown != shown_)
        textChanged();
    tokens_ = std::move(tokens);
    shown_ = std::move(shown);
    ranges_ = std::move(ranges);
    setAccessibleName(shown_);
    laid_.reset();
    updateGeometry();
    update();
}

const SelectableCommandLine::Laid& SelectableCommandLine::laidOut() const {
    const ThemeContext theme = ThemeScope::context(this);
    if (laid_ && laid_->width == width() && laid_->theme == theme)
        return *laid_;
    auto laid = std::make_unique<Laid>();
    laid->width = width();
    laid->theme = theme;
    const QFont font = commandFont(compact_);
    const AppThemePreset preset = theme.preset();

    const CommandLineText coloured = commandLineText(tokens_, ranges_);
    const QColor fill = theme.color(theme.tokens.highlightFill);
    // Matches read on the highlight over the capsule, which is dark on some themes.
    QColor matchedText = theme.color(shellHighlightTextColor(preset));
    for (const QColor& part : commandCapsuleExtremes(theme, textBacking(theme)))
        matchedText = legibleOn(matchedText, composited(fill, part));
    const QFont bold = Fonts::bold(font);
    // The formats of the first `end` characters of the shown text.
    auto formatsUpTo = [&](int end) {
        QList<QTextLayout::FormatRange> formats;
        for (const CommandLineSpan& span : coloured.spans) {
            if (span.start >= end)
                break;
            QTextLayout::FormatRange format;
            format.start = int(span.start);
            format.length = int(std::min<qsizetype>(span.length, end - span.start));
            if (span.matched) {
                format.format.setForeground(matchedText);
                format.format.setBackground(fill);
                format.format.setFont(bold);
            } else {
                format.format.setForeground(commandTokenColor(span.kind, theme));
            }
            formats.append(format);
        }
        return formats;
    };
    // Kept glyphs: without them the line would be shaped again each time it is drawn.
    laid->layout.setCacheEnabled(true);
    auto layOut = [&](const QString& text, const QList<QTextLayout::FormatRange>& formats) {
        laid->layout.setText(text);
        laid->layout.setFont(font);
        laid->layout.setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        laid->layout.setTextOption(option);
        laid->layout.beginLayout();
        QTextLine line = laid->layout.createLine();
        if (line.isValid())
            line.setPosition(QPointF(0, 0));
        laid->layout.endLayout();
        return line.isValid() ? line.naturalTextWidth() : 0.0;
    };

    laid->displayed = shown_;
    const qreal natural = layOut(shown_, formatsUpTo(int(shown_.size())));
    if (natural > width() + 0.5 && !shown_.isEmpty()) {
        const qreal room = std::max<qreal>(0, width() - QFontMetricsF(font).horizontalAdvance(ellipsis));
        int cut = laid->layout.lineAt(0).xToCursor(room, QTextLine::CursorBetweenCharacters);
        while (cut > 0 && laid->layout.lineAt(0).cursorToX(cut) > room)
            cut = laid->layout.previousCursorPosition(cut);
        laid->displayed = shown_.left(cut) + ellipsis;
        layOut(laid->displayed, formatsUpTo(cut));
    }
    laid_ = std::move(laid);
    return *laid_;
}

bool SelectableCommandLine::isCut() const {
    return laidOut().displayed != shown_;
}

bool SelectableCommandLine::event(QEvent* event) {
    // A cut command is still read whole: its words are the point of the line.
    if (event->type() == QEvent::ToolTip && isCut()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shown_, this);
        return true;
    }
    return SelectableTextView::event(event);
}

QSize SelectableCommandLine::sizeHint() const {
    // Whatever its text: the line takes the width it is given and cuts what does not fit.
    return QSize(idealWidth, height());
}

QSize SelectableCommandLine::minimumSizeHint() const {
    return QSize(0, height());
}

const QTextLayout& SelectableCommandLine::textLayout() const {
    return laidOut().layout;
}

QPointF SelectableCommandLine::textOrigin() const {
    const QTextLayout& layout = laidOut().layout;
    const qreal lineHeight = layout.lineCount() ? layout.lineAt(0).height() : 0;
    return QPointF(0, (height() - lineHeight) / 2);
}

QString SelectableCommandLine::copiedText(int start, int end) const {
    // A selection that reaches the ellipsis takes the rest of the command it stands for.
    const Laid& laid = laidOut();
    if (laid.displayed != shown_ && end >= laid.displayed.size() - ellipsis.size())
        return shown_.mid(start);
    return shown_.mid(start, end - start);
}

void SelectableCommandLine::paintEvent(QPaintEvent*) {
    if (shown_.isEmpty())
        return;
    const Laid& laid = laidOut();
    QPainter painter(this);
    painter.setPen(laid.theme.color(shellTokenColor(ShellTokenKind::plain, laid.theme.preset())));
    drawText(painter);
}

// CommandLineCapsule

CommandLineCapsule::CommandLineCapsule(bool compact, QWidget* parent)
    : QWidget(parent)
    , compact_(compact)
    , metrics_(CommandLineMetrics::forSize(compact))
    , line_(new SelectableCommandLine(compact, this))
    , copyButton_(new SymbolButton(u"doc.on.doc"_qs, metrics_.fontSize, FontWeight::semibold,
                                   metrics_.copyFrame.toSize(), this))
    , clock_(&FeedbackClock::system()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    copyButton_->setToolTip(tr("Copy command"));
    // Its focus ring lies on the capsule, dark in most themes, not on the card round it.
    copyButton_->setBacking([](const ThemeContext& theme) { return commandCapsuleSurface(theme); });
    copyButton_->hide();
    connect(copyButton_, &QAbstractButton::clicked, this, &CommandLineCapsule::pressCopy);
    setCopied(false);
}

CommandLineCapsule::~CommandLineCapsule() = default;

void CommandLineCapsule::setCommand(const QString& command, const SearchHighlight& highlight,
                                    std::function<void()> copy) {
    line_->setCommand(command, highlight);
    const bool hadCopy = bool(copy_);
    copy_ = std::move(copy);
    copyButton_->setVisible(bool(copy_));
    if (hadCopy != bool(copy_))
        updateGeometry();
    layOutChildren();
}

void CommandLineCapsule::setFeedbackClock(FeedbackClock* clock) {
    clock_ = clock ? clock : &FeedbackClock::system();
}

void CommandLineCapsule::pressCopy() {
    // The copy runs before the confirmation shows.
    if (copy_)
        copy_();
    feedback_.press(clock_->now());
    setCopied(true);
    // Each press starts its own timer; the first to fire ends the confirmation.
    clock_->callAfter(CopyFeedback::duration, this, [this] {
        if (feedback_.expire(clock_->now()))
            setCopied(false);
    });
}

void CommandLineCapsule::setCopied(bool copied) {
    copiedShown_ = copied;
    copyButton_->setSymbol(copied ? u"checkmark"_qs : u"doc.on.doc"_qs);
    copyButton_->setToolTip(copied ? tr("Copied") : tr("Copy command"));
    const ThemeContext theme = ThemeScope::context(this);
    // The accent, unless it is too dark for the theme's capsule (medievalScroll's brown on its
    // near-black capsule): then the prompt glyph's colour, made to be read there.
    AppearanceColor idle = theme.tokens.accent;
    if (contrastRatio(theme.color(idle), commandCapsuleSurface(theme)) < symbolContrast)
        idle = commandPrefixColor(theme.preset(), theme.tokens.accent);
    if (!copied) {
        copyButton_->setColor(idle);
        return;
    }
    // The confirmation's green, darkened where the capsule is light enough to swallow it.
    const QColor green = legibleOn(theme.color(AppearanceColor::system(SystemColor::green)),
                                   commandCapsuleSurface(theme), symbolContrast);
    copyButton_->setColor(AppearanceColor::rgb(green.redF(), green.greenF(), green.blueF()));
}

qreal CommandLineCapsule::prefixWidth() const {
    const std::optional<QString> prefix = commandPrefix(ThemeScope::context(this).preset());
    if (!prefix)
        return 0;
    return QFontMetricsF(prefixFont(compact_)).horizontalAdvance(*prefix);
}

QSize CommandLineCapsule::sizeHint() const {
    const qreal prefix = prefixWidth();
    qreal width = metrics_.leading + metrics_.trailing + line_->sizeHint().width();
    if (prefix > 0)
        width += prefix + CommandLineMetrics::spacing;
    qreal content = metrics_.lineHeight;
    if (copy_) {
        width += CommandLineMetrics::spacing + metrics_.copyFrame.width();
        content = std::max(content, metrics_.copyFrame.height());
    }
    return QSize(int(std::ceil(width)), int(std::ceil(content + 2 * metrics_.vertical)));
}

QSize CommandLineCapsule::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void CommandLineCapsule::layOutChildren() {
    const qreal prefix = prefixWidth();
    qreal left = metrics_.leading + (prefix > 0 ? prefix + CommandLineMetrics::spacing : 0);
    qreal right = width() - metrics_.trailing;
    if (copy_) {
        const QSizeF frame = metrics_.copyFrame;
        copyButton_->move(int(std::round(right - frame.width())),
                          int(std::round((height() - frame.height()) / 2)));
        right -= frame.width() + CommandLineMetrics::spacing;
    }
    line_->setGeometry(int(std::round(left)), int(std::round((height() - metrics_.lineHeight) / 2)),
                       std::max(0, int(std::floor(right - left))), int(metrics_.lineHeight));
}

void CommandLineCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    paintCachedSurface(
        painter, rect(), compact_ ? u"capsule.compact" : u"capsule", theme, 0,
        [&](QPainter& surface, const QRectF& area) { paintCommandCapsule(surface, area, theme, compact_); });
    if (const std::optional<QString> prefix = commandPrefix(theme.preset())) {
        painter.setFont(prefixFont(compact_));
        painter.setPen(theme.color(commandPrefixColor(theme.preset(), theme.tokens.accent)));
        painter.drawText(QRectF(metrics_.leading, 0, prefixWidth() + 1, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, *prefix);
    }
}

void CommandLineCapsule::resizeEvent(QResizeEvent* event) {
    layOutChildren();
    QWidget::resizeEvent(event);
}

bool CommandLineCapsule::event(QEvent* event) {
    // A theme change may add or drop the prompt glyph and recolour the copy button.
    if (event->type() == QEvent::PaletteChange) {
        setCopied(copiedShown_);
        layOutChildren();
        updateGeometry();
    }
    return QWidget::event(event);
}

SelectableCommandLine::~SelectableCommandLine() = default;

} // namespace tavrine
