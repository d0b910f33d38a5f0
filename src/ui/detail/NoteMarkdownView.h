#pragma once

// A note's Markdown body, rendered (headings, emphasis, lists, tables, code, links) and selectable,
// 13 points, padded 12, on the theme's command capsule clipped to a rounded rectangle of radius 9.
// At most 220 points tall; a longer note scrolls inside it.
//
// A long note is rendered on a worker thread (NoteRendering), so that the interface goes on answering;
// its start (a preview of a few kilobytes, rendered at once) is shown meanwhile, a status in its
// corner saying that the rest is being rendered, and the whole note takes its place where it is
// scrolled to and selected; a view that goes, is told it goes, or takes
// another style stops the render it no longer needs. Its height is measured once per width, on a copy of its
// first part only: past 220 points the rest does not change it.
//
// A note is rendered as text only: raw HTML in it is shown as the text it is, images become their
// alternative text, nothing is ever loaded from a file or the network, and only web and e-mail
// links open (through `openLink`); other links are shown as plain text.

#include "core/text/CompactText.h"
#include "ui/detail/NoteDocumentBuilder.h"

#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <QHash>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTextBrowser;

namespace tavrine {

class NoteLayoutPacer;

// A document that loads no resources: no image or style sheet a note names is ever read.
class NoteDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

class NoteMarkdownView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal maxHeight = 220;
    static constexpr qreal padding = 12;
    static constexpr qreal cornerRadius = 9;
    static constexpr qreal fontSize = 13;
    // Markdown at least this long is rendered on a worker thread.
    static constexpr qsizetype renderedInBackgroundFrom = 64 * 1024;
    // How much of such a note is shown while the rest is rendered, at most: a paragraph that long is
    // still laid out whole in a few milliseconds.
    static constexpr qsizetype previewCharacters = longestWholeBlock;

    // `openLink` opens a link the user clicked; the desktop's handler when none is given.
    explicit NoteMarkdownView(const QString& markdown, std::function<void(const QUrl&)> openLink = {},
                              QWidget* parent = nullptr);
    // `note` as the library keeps it: a long one is decoded on the render thread (megabytes take longer
    // than a frame), its start shown once it is.
    explicit NoteMarkdownView(const CompactText& note, std::function<void(const QUrl&)> openLink = {},
                              QWidget* parent = nullptr);
    ~NoteMarkdownView() override;

    // Null while a long note is being decoded.
    const QString& markdown() const { return markdown_; }
    QTextBrowser* browser() const { return browser_; }
    QTextDocument* document() const { return document_; }
    // Whether a long note is still being rendered.
    bool isRendering() const { return rendering_; }
    // Whether the note is shown, whole or its start (not the words saying that it is being rendered).
    bool showsNote() const { return hasNote_; }
    // Whether its start is shown while the rest is being rendered.
    bool isPreviewing() const { return previewing_; }
    // Stops the render under way for good, and the layout: the view is going, and says that it is
    // rendering until then.
    void stopRendering();
    // Whether the shown document is laid out to its end (in slices, NoteLayoutPacer).
    bool isLaidOut() const;
    // How many times the note was laid out to answer size queries.
    int sizeLayouts() const { return sizeLayouts_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    NoteMarkdownView(QString markdown, CompactText source, std::function<void(const QUrl&)> openLink,
                     QWidget* parent);
    bool isLong() const { return !source_.isNull() || markdown_.size() >= renderedInBackgroundFrom; }
    void render();
    // The long note's Markdown, decoded on the render thread.
    void decoded(const QString& markdown);
    void renderInBackground();
    void rendered(std::unique_ptr<NoteDocument> document, int generation);
    // `keepPlace`: the document goes on the one shown (the whole note on its start), where that is
    // scrolled to and selected.
    void present(std::unique_ptr<NoteDocument> document, bool keepPlace = false);
    void showPreview(const NoteStyle& style);
    void placeStatus();
    std::unique_ptr<NoteDocument> newDocument() const;
    // The width the note's text is laid out at, once it is shown.
    qreal wrapWidth() const;
    void followWidth();
    // Keeps the view at the note's end while that is asked for: as far as it is laid out, and at its
    // end once it is.
    void followEnd();
    void linkClicked(const QUrl& url);

    QString markdown_;
    // A long note as kept, decoded on the render thread.
    CompactText source_;
    std::function<void(const QUrl&)> openLink_;
    NoteDocument* document_;
    NoteLayoutPacer* pacer_ = nullptr;
    QTextBrowser* browser_;
    // Says that the rest of a previewed note is being rendered.
    QLabel* status_;
    // The style the note is, or is being, rendered in.
    std::optional<NoteStyle> rendered_;
    // The width its long paragraphs are, or are being, cut into pieces at.
    qreal renderedWidth_ = 0;
    // A render waits for the view's first width.
    bool awaitingWidth_ = false;
    bool rendering_ = false;
    // The note is shown rendered (not the words saying that it is being rendered).
    bool hasNote_ = false;
    // The note's start is shown, rendered from this many characters of it.
    bool previewing_ = false;
    qsizetype previewLength_ = 0;
    bool stopped_ = false;
    // The note's end was asked for (Ctrl+End, End, the scroll bar sent to its end) before it was laid
    // out, and the view has been kept at the bottom of what is since, at this value of the bar.
    bool wantsEnd_ = false;
    int followedTo_ = 0;
    // The render on the worker, and how many were started: one that comes back late is not shown.
    std::shared_ptr<std::atomic<bool>> renderStop_;
    int renderGeneration_ = 0;
    // The note's first part, laid out at the widths asked for, and the heights found.
    mutable std::unique_ptr<NoteDocument> head_;
    mutable int headSize_ = 0;
    mutable bool headIsWhole_ = true;
    mutable QHash<int, int> heights_;
    mutable int sizeLayouts_ = 0;
};

} // namespace tavrine
