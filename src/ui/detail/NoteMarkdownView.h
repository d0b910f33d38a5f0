#pragma once

// A note's Markdown body, rendered (headings, emphasis, lists, tables, code, links) and selectable,
// 13 points, padded 12, on the theme's command capsule clipped to a rounded rectangle of radius 9.
// At most 220 points tall; a longer note scrolls inside it.
//
// A note is rendered as text only: raw HTML in it is shown as the text it is, images become their
// alternative text, nothing is ever loaded from a file or the network, and only web and e-mail
// links open (through `openLink`); other links are shown as plain text.

#include <QColor>
#include <QFont>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QTextBrowser;

namespace tavrine {

// A document that loads no resources: no image or style sheet a note names is ever read.
class NoteDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// The colours and code face of a rendered note.
struct NoteStyle {
    QColor text;
    QColor link;
    QColor codeText;
    QColor codeBackground;
    QColor tableBorder;
    QFont code;

    friend bool operator==(const NoteStyle&, const NoteStyle&) = default;
};

// Fills `document` with the rendering of `markdown` as described above, spaced and coloured in
// `style`. The document must not be shown or laid out yet: a layout would look for the images before
// they are replaced by their text.
void renderNoteMarkdown(QTextDocument& document, const QString& markdown, const NoteStyle& style);

class NoteMarkdownView : public QWidget {
public:
    static constexpr qreal maxHeight = 220;
    static constexpr qreal padding = 12;
    static constexpr qreal cornerRadius = 9;
    static constexpr qreal fontSize = 13;

    // `openLink` opens a link the user clicked; the desktop's handler when none is given.
    explicit NoteMarkdownView(const QString& markdown, std::function<void(const QUrl&)> openLink = {},
                              QWidget* parent = nullptr);

    const QString& markdown() const { return markdown_; }
    QTextBrowser* browser() const { return browser_; }
    QTextDocument* document() const { return document_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void linkClicked(const QUrl& url);

    QString markdown_;
    std::function<void(const QUrl&)> openLink_;
    NoteDocument* document_;
    QTextBrowser* browser_;
    std::optional<NoteStyle> rendered_;
};

} // namespace tavrine
