#pragma once

// The query's "@" filters as tokens inside the search field: a pill per filter with its remove
// button, and the draft pill in which a new filter is typed after an "@". Both are drawn in the
// colour of their filter value on a capsule of that colour at 20%.

#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace tavrine {

class SymbolButton;

// "@value" and a remove button; only the button reacts to the pointer.
class SearchFilterPill : public QWidget {
    Q_OBJECT

public:
    SearchFilterPill(const QString& value, std::function<void()> clear, QWidget* parent = nullptr);

    const QString& value() const { return value_; }
    SymbolButton* removeButton() const { return remove_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString value_;
    std::function<void()> clear_;
    SymbolButton* remove_;
};

// "@" and a small field for the filter being typed; the field grows with its text.
class FilterDraftPill : public QWidget {
public:
    explicit FilterDraftPill(QWidget* parent = nullptr);

    // Shows the draft: the field's text when it differs (the cursor kept), its width and colour.
    void setDraft(const QString& draft);
    QLineEdit* field() const { return field_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    QLineEdit* field_;
    QString draft_;
};

} // namespace tavrine
