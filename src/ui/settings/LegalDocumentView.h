#pragma once

// A legal document as the settings window shows it, a 620 by 560 sheet: a header with the document's
// symbol, title and subtitle and a close button, a divider, and the text, selectable, in a small
// monospaced face. The text is read from the resources each time the view is made. Escape and the close
// button dismiss it; it has no default action.

#include "model/settings/SettingsPage.h"
#include "ui/kit/Sheet.h"

class QPlainTextEdit;

namespace tavrine {

class SymbolButton;

class LegalDocumentView : public SheetContent {
    Q_OBJECT

public:
    static constexpr QSize sheetSize{620, 560};

    explicit LegalDocumentView(LegalDocument document, QWidget* parent = nullptr);

    LegalDocument document() const { return document_; }
    QPlainTextEdit* textView() const { return text_; }
    SymbolButton* closeButton() const { return close_; }

    void cancel() override { emit done(); }
    void pressDefault() override {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LegalDocument document_;
    QPlainTextEdit* text_;
    SymbolButton* close_;
};

} // namespace tavrine
