/*
 * Gives a dialog and its push buttons the theme of the window it asks over. keepDefaultButton
 * copies that theme into a ThemeScope on the dialog, then installs one event filter on the dialog
 * and its buttons, which paints them in that theme. Call it after the buttons are added and the
 * default one is chosen: buttons added later get no filter, and the fonts are set only once.
 */
#include "ui/kit/DialogDefaults.h"

#include "ui/kit/Button.h"
#include "ui/kit/Fonts.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/ThemedPanelBackground.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPushButton>

namespace tavrine {
namespace {

// Paints a dialog's background and push buttons in the theme of the window it asks over, in place of the
// desktop's style.
class DialogButtonPainter : public QObject {
public:
    explicit DialogButtonPainter(QDialog* dialog)
        : QObject(dialog)
        , dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::Paint) {
            QPainter painter(dialog_);
            background_.paint(painter, QRectF(dialog_->rect()), ThemeScope::context(dialog_), 0, false);
            // The dialog still handles its own paint event, over this background.
            return false;
        }
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button)
            return false;
        switch (event->type()) {
        case QEvent::Paint: {
            QPainter painter(button);
            ButtonFace face;
            face.style = button->isDefault() ? Button::Style::prominent : Button::Style::standard;
            face.hovered = button->underMouse();
            paintButtonFace(painter, *button, face);
            // Stops the event here, or the button would draw the desktop's style over this face.
            return true;
        }
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            button->update();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QDialog* dialog_;
    PanelBackgroundPainter background_;
};

} // namespace

void keepDefaultButton(QDialog* dialog, const QWidget* anchor) {
    // A window of its own takes nothing from the window it asks over: it gets that window's theme.
    const ThemeContext theme = ThemeScope::context(anchor ? anchor : dialog->parentWidget());
    ThemeScope* scope = ThemeScope::attach(dialog);
    scope->setInheritedColorScheme(theme.environment.scheme);
    scope->setTokens(theme.tokens);
    scope->setBacking(Backing::sheet);
    auto* painter = new DialogButtonPainter(dialog);
    dialog->installEventFilter(painter);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // An auto-default button becomes the default when it takes the focus, which would move the
        // prominent face and the Return key away from the chosen button.
        button->setAutoDefault(false);
        button->setFont(Fonts::system(13, button->isDefault() ? FontWeight::semibold : FontWeight::regular));
        button->setMinimumHeight(30);
        button->installEventFilter(painter);
    }
}

} // namespace tavrine
