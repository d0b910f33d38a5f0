#pragma once

// The strip along the panel's bottom edge: the library's status (a check-mark, or an orange warning
// when the last import left issues) and the key hints Copy, Details and Close (Back while a detail
// is shown), on the theme's footer fill with the card's rounded bottom corners.

#include <QWidget>

namespace tavrine {

class KeyHint;
class TextLabel;

inline constexpr int panelFooterHeight = 34;

class PanelFooter : public QWidget {
    Q_OBJECT

public:
    explicit PanelFooter(QWidget* parent = nullptr);

    void setStatus(const QString& text, bool hasIssues);
    void setDetailShown(bool shown);

    TextLabel* status() const { return status_; }
    // The Escape hint in use: "Back" while a detail is shown, else "Close".
    KeyHint* escapeHint() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    TextLabel* status_;
    KeyHint* back_;
    KeyHint* close_;
    bool hasIssues_ = false;
};

} // namespace tavrine
