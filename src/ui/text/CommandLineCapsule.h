#pragma once

// One command on the theme's command capsule: the theme's prompt glyph, the command as one
// selectable line with every word coloured by its kind and the matched characters marked, and a
// copy button that shows "Copied" for 0.9 seconds after each press. Compact (as result rows show
// it) is the smaller size.

#include "model/detail/CopyFeedback.h"
#include "model/detail/FeedbackClock.h"
#include "model/detail/ShellTokens.h"
#include "model/panel/SearchHighlight.h"
#include "ui/text/SelectableTextView.h"
#include "ui/theme/ThemeScope.h"

#include <functional>
#include <memory>
#include <optional>

namespace tavrine {

class SymbolButton;

struct CommandLineMetrics {
    qreal fontSize;
    qreal lineHeight;
    QSizeF copyFrame;
    qreal leading;
    qreal trailing;
    qreal vertical;
    static constexpr qreal spacing = 8;

    static CommandLineMetrics forSize(bool compact);
};

// A capsule's fill as it comes out over a row or a card at its faintest, and the colour a word of `kind` is
// drawn in on it: the theme's token colour, darkened in its hue where the capsule would swallow it.
QColor commandCapsuleSurface(const ThemeContext& theme);
QColor commandTokenColor(ShellTokenKind kind, const ThemeContext& theme);

// The command as one line: tokens joined by single spaces, coloured per kind, matches marked;
// a line too long for its width ends in "…", and its tooltip then shows the whole command.
class SelectableCommandLine : public SelectableTextView {
public:
    ~SelectableCommandLine() override;
    explicit SelectableCommandLine(bool compact, QWidget* parent = nullptr);

    void setCommand(const QString& command, const SearchHighlight& highlight);
    // The text shown before any cut: the command's words joined by single spaces.
    const QString& shownText() const { return shown_; }
    const std::vector<text::TextRange>& ranges() const { return ranges_; }
    // Whether the line is too long for its width and ends in "…".
    bool isCut() const;

    // The width the line asks for when its host offers none.
    static constexpr int idealWidth = 420;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    const QTextLayout& textLayout() const override;
    QPointF textOrigin() const override;
    QString copiedText(int start, int end) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Laid;
    const Laid& laidOut() const;

    bool compact_;
    std::vector<ShellToken> tokens_;
    QString shown_;
    std::vector<text::TextRange> ranges_;
    mutable std::unique_ptr<Laid> laid_;
};

class CommandLineCapsule : public QWidget {
    Q_OBJECT

public:
    explicit CommandLineCapsule(bool compact, QWidget* parent = nullptr);
    ~CommandLineCapsule() override;

    // Without a copy action the capsule has no copy button.
    void setCommand(const QString& command, const SearchHighlight& highlight, std::function<void()> copy);

    SelectableCommandLine* commandLine() const { return line_; }
    SymbolButton* copyButton() const { return copyButton_; }
    bool copied() const { return feedback_.copied(); }
    // The clock of the copy confirmation; the system's unless set (tests drive one by hand).
    void setFeedbackClock(FeedbackClock* clock);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void pressCopy();
    void setCopied(bool copied);
    void layOutChildren();
    qreal prefixWidth() const;

    bool compact_;
    CommandLineMetrics metrics_;
    SelectableCommandLine* line_;
    SymbolButton* copyButton_;
    std::function<void()> copy_;
    CopyFeedback feedback_;
    FeedbackClock* clock_;
    bool copiedShown_ = false;
};

} // namespace tavrine
