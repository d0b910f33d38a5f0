#pragma once

// One row of small buttons, one per language name, all shown at once. A button is lit (tinted in
// the accent colour) while the selection, lower-cased, is its name; a tap chooses its name as
// listed.

#include <QStringList>
#include <QWidget>

namespace tavrine {

class Button;

class CreatorLanguagePicker : public QWidget {
    Q_OBJECT

public:
    explicit CreatorLanguagePicker(const QStringList& languages, QWidget* parent = nullptr);

    void setSelection(const QString& selection);
    const QList<Button*>& buttons() const { return buttons_; }
    // Whether the button of `language` is lit.
    bool isLit(const QString& language) const;

signals:
    void chosen(const QString& language);

private:
    QStringList languages_;
    QList<Button*> buttons_;
    QString selection_;
};

} // namespace tavrine
