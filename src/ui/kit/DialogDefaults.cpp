#include "ui/kit/DialogDefaults.h"

#include <QDialog>
#include <QPushButton>

namespace tavrine {

void keepDefaultButton(QDialog* dialog) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

} // namespace tavrine
