/*
 * Turns key presses into the search shortcut that the shell settings hold. A click or an
 * activation key starts recording, and from then on keyPressEvent sorts each key into a modifier
 * to wait through, a command to the recorder, or a candidate combination. The candidate goes to
 * ShellSettings, which accepts or refuses it; the field keeps no copy and reads the stored value
 * again whenever it paints. recording_ and the flag given to setShortcutRecording must change
 * together, so every way out, focus loss and destruction included, hands the flag back.
 */
#include "ui/settings/ShortcutRecorder.h"

#include "model/settings/ShellSettings.h"
#include "model/shortcuts/GlobalShortcutRegistry.h"
#include "ui/kit/FocusIndicator.h"
#include "ui/kit/Fonts.h"
#include "ui/kit/SymbolButton.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/Shapes.h"
#include "ui/theme/ThemeScope.h"

#include <QKeyEvent>
#include <QPainter>

namespace tavrine {
namespace {

constexpr int fieldHeight = 28;
// Used for the button's size, its position and the text's right margin. The margin of 20 + 8 ends
// the text about 4 px before the button, which starts 24 px from the right edge.
constexpr int clearSide = 20;

bool isModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(ShellSettings& shell, QWidget* parent)
    : QWidget(parent)
    , shell_(shell)
    , clear_(new SymbolButton(u"xmark.circle.fill"_qs, 12, FontWeight::regular, QSize(clearSide, clearSide),
                              this)) {
    setObjectName(u"shortcutRecorder"_qs);
    setAccessibleName(u"Search"_qs);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(260);
    setFixedHeight(fieldHeight);
    setFont(Fonts::system(13, FontWeight::regular));
    clear_->setObjectName(u"shortcutClear"_qs);
    clear_->setToolTip(u"Clear shortcut"_qs);
    // Tab reaches it after the field, Space clears the shortcut.
    clear_->setFocusPolicy(Qt::TabFocus);
    clear_->setAccessibleName(u"Clear shortcut"_qs);
    clear_->setOnControlFill(true);
    // Clicking the button takes no focus from the field, so focusOutEvent does not end a recording
    // and it is stopped here. When nothing is being recorded stopRecording returns early, hence
    // the separate update().
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        shell_.recordSearchShortcut(std::nullopt);
        setHint({});
        stopRecording();
        update();
    });
    connect(&shell_, &ShellSettings::shortcutDescriptionChanged, this, qOverload<>(&QWidget::update));
}

// The shell settings are held by reference and must outlive the recorder: destroying it in
// mid-recording still has to switch their flag off.
ShortcutRecorder::~ShortcutRecorder() {
    if (recording_)
        shell_.setShortcutRecording(false);
}

QString ShortcutRecorder::displayedText() const {
    if (recording_)
        return u"Type shortcut\u2026"_qs;
    const std::optional<QKeyCombination> current = shell_.searchShortcut();
    return current ? GlobalShortcutRegistry::displayText(*current) : u"Record Shortcut"_qs;
}

void ShortcutRecorder::startRecording() {
    if (recording_)
        return;
    recording_ = true;
    shell_.setShortcutRecording(true);
    setFocus(Qt::OtherFocusReason);
    update();
}

// Does nothing when idle, so the clear button, the key handler and focus loss can call it without
// checking first. The hint is left to the caller.
void ShortcutRecorder::stopRecording() {
    if (!recording_)
        return;
    recording_ = false;
    shell_.setShortcutRecording(false);
    update();
}

void ShortcutRecorder::setHint(const QString& hint) {
    if (hint == hint_)
        return;
    hint_ = hint;
    emit hintChanged(hint);
}

QSize ShortcutRecorder::sizeHint() const {
    return QSize(260, fieldHeight);
}

void ShortcutRecorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeContext theme = ThemeScope::context(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = 7;
    fillRoundedRect(painter, bounds, radius, theme.color(theme.tokens.controlFill));
    strokeRoundedRect(painter, bounds, radius, theme.color(theme.tokens.panelStroke), StrokeStyle::inner(1));
    // Listening is a ring too: the keys go to it.
    if (hasFocus() || recording_)
        paintFocusRing(painter, QRectF(rect()), radius, theme, theme.color(theme.tokens.controlFill));
    // Some themes fill controls darker than their surface (the medieval leather).
    const QColor text =
        withOpacity(legibleOn(theme.system(SystemColor::primary),
                              composited(theme.color(theme.tokens.controlFill), textBacking(theme))),
                    recording_ ? 0.6 : 1.0);
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(bounds.adjusted(10, 0, -(clearSide + 8), 0), Qt::AlignVCenter | Qt::AlignHCenter,
                     displayedText());
}

bool ShortcutRecorder::event(QEvent* event) {
    // While it listens every key is the recorder's, those the window binds (Escape, Ctrl+W) too.
    if (recording_ && event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // firing a shortcut bound to it, so it arrives in keyPressEvent.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void ShortcutRecorder::mousePressEvent(QMouseEvent* event) {
    if (recording_)
        stopRecording();
    else
        startRecording();
    event->accept();
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (!recording_) {
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            startRecording();
            return;
        }
        // The base class ignores the key, which lets it travel on to the parent widgets.
        QWidget::keyPressEvent(event);
        return;
    }
    if (isModifierKey(key) || key == 0 || key == Qt::Key_unknown)
        return; // waiting for the key that goes with them
    // The mask drops the keypad flag, among others: Ctrl with 5 on the keypad is recorded as plain
    // Ctrl+5, and keypad keys do not defeat the NoModifier tests below.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    // Only the bare key is a command. With a modifier, as in Ctrl+Backspace, it falls through and
    // is offered as a shortcut like any other key.
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        setHint({});
        stopRecording();
        return;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        shell_.recordSearchShortcut(std::nullopt);
        setHint({});
        stopRecording();
        return;
    }
    // A refusal leaves recording on, so the next key press is another try; the hint goes once a
    // combination is accepted.
    if (!shell_.recordSearchShortcut(QKeyCombination(modifiers, Qt::Key(key)))) {
        setHint(u"Use Ctrl, Alt or Super with a key, or a function key."_qs);
        return;
    }
    setHint({});
    stopRecording();
}

void ShortcutRecorder::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

// Without focus the keys go elsewhere, so a recording left on would wait for nothing while the
// shell settings still counted it as running.
void ShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    stopRecording();
    QWidget::focusOutEvent(event);
    update();
}

void ShortcutRecorder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the button 4 px from the right edge and centred in height: (28 - 20) / 2 leaves 4 px
    // above and below.
    clear_->move(width() - clearSide - 4, (height() - clearSide) / 2);
}

} // namespace tavrine
