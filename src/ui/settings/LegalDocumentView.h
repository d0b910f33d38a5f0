#pragma once

// A legal document as the settings window shows it, 620 by 560: a header with the document's symbol,
// title and subtitle and a close button, a divider, and the text, selectable, in a small monospaced
// face. The text is read from the resources each time the view is made. LegalDocumentSheet presents
// it over the settings window.

#include "model/settings/SettingsPage.h"

#include <QDialog>
#include <QWidget>

class QPlainTextEdit;

namespace tavrine {

class SymbolButton;

class LegalDocumentView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize sheetSize{620, 560};

    explicit LegalDocumentView(LegalDocument document, QWidget* parent = nullptr);

    LegalDocument document() const { return document_; }
    QPlainTextEdit* textView() const { return text_; }
    SymbolButton* closeButton() const { return close_; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LegalDocument document_;
    QPlainTextEdit* text_;
    SymbolButton* close_;
};

// The window-modal sheet: Escape and the close button dismiss it.
class LegalDocumentSheet : public QDialog {
public:
    LegalDocumentSheet(LegalDocument document, QWidget* parent);
    LegalDocumentView* view() const { return view_; }

private:
    LegalDocumentView* view_;
};

} // namespace tavrine
