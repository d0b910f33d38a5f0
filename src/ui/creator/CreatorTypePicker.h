#pragma once

// The creator's choice of entry type: five cards in a grid of as many columns as fit (each at
// least 118 points wide), each with its type's symbol on a tinted circle, a title and a one-line
// subtitle. The current type's card is filled and ringed in the type's colour; a tap on a card
// chooses its type, and the colours move with a quick spring. Only the current card is a Tab stop;
// the arrow keys walk the cards, Space and Return choose one.

#include "core/library/TavrineItemType.h"
#include "model/creator/CreatorTypeOption.h"
#include "ui/badges/PickerButton.h"

#include <QWidget>

#include <array>

namespace tavrine {

class ThemeAnimation;

class CreatorTypeCard : public PickerButton {
    Q_OBJECT

public:
    CreatorTypeCard(const CreatorTypeOption& option, QWidget* parent = nullptr);

    const CreatorTypeOption& option() const { return option_; }
    bool isSelected() const { return selected_; }
    // Animates the colours unless `animated` is false.
    void setSelected(bool selected, bool animated);
    // How far the card is drawn as selected, from 0 to 1 (moves with the animation).
    qreal selectedAmount() const { return amount_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CreatorTypeOption option_;
    bool selected_ = false;
    qreal amount_ = 0;
    ThemeAnimation* animation_;
};

class CreatorTypePicker : public QWidget {
    Q_OBJECT

public:
    explicit CreatorTypePicker(QWidget* parent = nullptr);

    TavrineItemType selection() const { return selection_; }
    // Follows the draft: the highlight moves to the type's card.
    void setSelection(TavrineItemType type, bool animated = true);
    CreatorTypeCard* card(TavrineItemType type) const { return cards_[std::size_t(type)]; }
    int columns() const;
    // The card that takes the focus by Tab.
    CreatorTypeCard* focusCard() const { return card(selection_); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user chose a card (the chosen type may be the current one).
    void chosen(TavrineItemType type);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutCards();

    std::array<CreatorTypeCard*, 5> cards_{};
    TavrineItemType selection_ = TavrineItemType::command;
};

} // namespace tavrine
