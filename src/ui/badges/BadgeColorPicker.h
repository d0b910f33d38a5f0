#pragma once

// Edits a badge colour string: a row of round swatches, one per badge colour name, and, where custom
// colours are allowed, a colour well that picks any colour and stores it as "#RRGGBB". A swatch is
// selected when the selection is its name exactly; the well carries a ring whenever the selection
// is not one of the names (any letter case).

#include "ui/badges/PickerButton.h"

#include <QWidget>

namespace tavrine {

class BadgeColorSwatch : public PickerButton {
    Q_OBJECT

public:
    explicit BadgeColorSwatch(const QString& name, QWidget* parent = nullptr);

    QString name() const { return name_; }
    bool selected() const { return isChecked(); }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
};

class BadgeColorWell : public PickerButton {
public:
    explicit BadgeColorWell(QWidget* parent = nullptr);

    // The colour it shows and whether it carries the ring.
    void setState(const QString& selection);
    bool ringShown() const { return ring_; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString selection_;
    bool ring_ = false;
};

class BadgeColorPicker : public QWidget {
    Q_OBJECT

public:
    BadgeColorPicker(const QString& selection, bool allowsCustom, QWidget* parent = nullptr);

    QString selection() const { return selection_; }
    void setSelection(const QString& selection);

    QList<BadgeColorSwatch*> swatches() const;
    BadgeColorWell* colorWell() const { return well_; }

public slots:
    // What the well does with a colour the user picked: stores its hex string; a colour that has
    // none leaves the selection as it was.
    void chooseCustomColor(const QColor& color);

signals:
    void selectionChanged(const QString& selection);

private:
    void openColorDialog();
    void refresh();

    QString selection_;
    BadgeColorWell* well_ = nullptr;
};

} // namespace tavrine
