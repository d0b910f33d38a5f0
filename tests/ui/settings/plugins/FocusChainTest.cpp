// The keyboard's way through the settings window, in every theme: Tab stops only at visible controls,
// and the control it stops at shows that it holds the focus (a ring, the default button's too).

#include "PluginPageTestSupport.h"

#include "support/FocusedKeys.h"
#include "ui/kit/Sheet.h"
#include "ui/settings/AppearancePage.h"
#include "ui/settings/DisclosureRow.h"
#include "ui/settings/SettingsPagePicker.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/plugins/PluginAutomationRow.h"
#include "ui/settings/plugins/PluginRow.h"
#include "ui/theme/Legibility.h"
#include "ui/theme/MotionSettings.h"
#include "ui/theme/ThemeScope.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

using namespace tavrine;
using namespace tavrine::testing;

namespace {

// How far outside its control a ring may be drawn.
constexpr int ringReach = 4;

QString describe(const QWidget* widget) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u" "_qs + widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !button->text().isEmpty())
        name += u" \""_qs + button->text() + u'"';
    return name;
}

// A container (a scrolled area, a plain box) holds controls; it is no control of its own.
bool isContainer(const QWidget* widget) {
    if (qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget))
        return false;
    if (qobject_cast<const QAbstractScrollArea*>(widget))
        return true;
    const QByteArray type = widget->metaObject()->className();
    return type == "QWidget" || type == "QFrame" || type == "QDialog" || type == "QMessageBox";
}

// The control's surroundings, as the window shows them now.
QImage around(QWidget* window, QWidget* control) {
    const QRect area = QRect(control->mapTo(window, QPoint(0, 0)), control->size())
                           .adjusted(-ringReach, -ringReach, ringReach, ringReach)
                           .intersected(window->rect());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels that changed enough to be seen: the contrast a focus indicator keeps with what it replaces.
int changedPixels(const QImage& focused, const QImage& unfocused) {
    if (focused.size() != unfocused.size())
        return focused.width() * focused.height();
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (contrastRatio(focused.pixelColor(x, y), unfocused.pixelColor(x, y)) >= 3.0)
                ++changed;
        }
    }
    return changed;
}

// Walks the Tab chain of `window` from where its focus is (or its first stop) until it comes round,
// and lists every stop that is hidden, is a container, or shows no ring. A ring is seen where it changes
// pixels by 3:1 (as WCAG asks of a focus indicator) along most of the control's outline (two thirds of
// its box's: a round control's outline is shorter).
QStringList faultsOfTabChain(QWidget* window) {
    QStringList faults;
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
        QTest::keyClick(window, Qt::Key_Tab);
    QList<QWidget*> visited;
    for (int step = 0; step < 200; ++step) {
        QPointer<QWidget> focused = QApplication::focusWidget();
        if (!focused || focused->window() != window) {
            faults.append(u"the focus left the window: "_qs + (focused ? describe(focused) : u"none"_qs));
            break;
        }
        if (visited.contains(focused.data()))
            break;
        visited.append(focused);
        const QString name = describe(focused);
        if (!focused->isVisible() || focused->visibleRegion().isEmpty())
            faults.append(name + u": a hidden stop"_qs);
        else if (isContainer(focused))
            faults.append(name + u": a container takes the focus"_qs);
        const QImage withFocus = around(window, focused);
        QTest::keyClick(focused, Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (!focused)
            continue;
        // The only stop of its window keeps the focus: without it, it shows how it looks unfocused.
        const bool alone = QApplication::focusWidget() == focused;
        if (alone) {
            focused->clearFocus();
            QCoreApplication::processEvents();
        }
        const QImage without = around(window, focused);
        const int perimeter = 2 * (focused->width() + focused->height());
        const int changed = changedPixels(withFocus, without);
        if (changed < perimeter * 2 / 3)
            faults.append(name + u": no ring ("_qs + QString::number(changed) + u" of "_qs +
                          QString::number(perimeter) + u" pixels)"_qs);
        if (alone)
            break;
    }
    return faults;
}

class FocusChainTest : public PluginPageTest {
protected:
    FocusChainTest() { MotionSettings::setReduceMotion(true); }
    ~FocusChainTest() override {
        view.reset();
        QCoreApplication::processEvents();
    }

    // The whole window, its Appearance page with both badge sections open, its Plugins page with a scheduled
    // automation and a plugin whose setting is a choice, opened, and tall enough that nothing scrolls away
    // under the test.
    void openWindow() {
        start(true);
        page.reset();
        const QString examples = QStringLiteral(TAVRINE_SOURCE_DIR) + u"/examples/plugins/"_qs;
        choosers->folder = home.filePath(u"library"_qs);
        QDir().mkpath(*choosers->folder);
        model->library().chooseImportRoot();
        idle();
        for (const char* example : {"nightly-digest", "greeting-python"}) {
            choosers->folder = examples + QString::fromLatin1(example);
            model->plugins().choosePluginPackage();
            ASSERT_FALSE(manager().lastError()) << manager().lastError()->toStdString();
            model->plugins().trustAndEnablePlugin(u"examples."_qs + QString::fromLatin1(example));
        }
        turnEventLoop();
        view = std::make_unique<SettingsView>(*model, [this] {
            plugins = new PluginSettingsView(model->plugins(), fileManager);
            return plugins;
        });
        view->resize(640, 3600);
        ASSERT_TRUE(showFocused(*view));
        view->selectPage(SettingsPage::plugins);
        turnEventLoop();
        auto* appearance = static_cast<AppearancePage*>(view->page(SettingsPage::appearance));
        appearance->identitySection()->header()->click();
        appearance->behaviourSection()->header()->click();
        for (PluginRow* row : plugins->findChildren<PluginRow*>())
            row->setExpanded(true);
        for (PluginAutomationRow* row : plugins->findChildren<PluginAutomationRow*>())
            row->setExpanded(true);
        turnEventLoop();
    }

    void setTheme(AppThemePreset preset, ColorScheme scheme) {
        view->scope()->setInheritedColorScheme(scheme);
        model->appearance().applyThemePreset(preset);
        turnEventLoop();
    }

    QStringList faultsOfPage(SettingsPage settingsPage) {
        view->selectPage(settingsPage);
        view->activateWindow();
        // From the page's own segment, round the whole window.
        view->pagePicker()->segment(settingsPage)->setFocus(Qt::TabFocusReason);
        turnEventLoop();
        return faultsOfTabChain(view.get());
    }

    // The dialog or sheet `present` opens over the window, walked and then cancelled.
    static QStringList faultsOfDialog(const std::function<QDialog*()>& present) {
        QPointer<QDialog> dialog = present();
        if (!dialog || !QTest::qWaitForWindowActive(dialog) || !QTest::qWaitFor([&] {
                return QApplication::focusWidget() && QApplication::focusWidget()->window() == dialog;
            }))
            return {u"it did not open with the focus in it"_qs};
        QStringList faults = faultsOfTabChain(dialog);
        if (dialog)
            dialog->reject();
        turnEventLoop();
        return faults;
    }

    std::unique_ptr<SettingsView> view;
    PluginSettingsView* plugins = nullptr;
};

TEST_F(FocusChainTest, EveryTabStopIsAVisibleControlWithARingInEveryTheme) {
    openWindow();
    QList<std::pair<AppThemePreset, ColorScheme>> themes;
    for (AppThemePreset preset : allAppThemePresets)
        themes.append({preset, ColorScheme::light});
    themes.append({AppThemePreset::nativeGlass, ColorScheme::dark});
    QStringList faults;
    for (const auto& [preset, scheme] : themes) {
        setTheme(preset, scheme);
        const QString theme = rawValue(preset) + (scheme == ColorScheme::dark ? u" dark"_qs : QString());
        const auto note = [&](const QString& where, const QStringList& found) {
            for (const QString& fault : found)
                faults.append(theme + u", "_qs + where + u": "_qs + fault);
        };
        note(u"General"_qs, faultsOfPage(SettingsPage::general));
        note(u"Appearance"_qs, faultsOfPage(SettingsPage::appearance));
        note(u"Plugins"_qs, faultsOfPage(SettingsPage::plugins));
        note(u"clear-index dialog"_qs, faultsOfDialog([&] {
                 view->requestClearIndex();
                 return view->clearIndexDialog();
             }));
        note(u"enable-engine dialog"_qs, faultsOfDialog([&] {
                 plugins->requestEngineEnable();
                 return plugins->enableDialog();
             }));
        note(u"remove dialog"_qs, faultsOfDialog([&] {
                 plugins->requestRemoval(manager().plugins().front());
                 return plugins->removeDialog();
             }));
        note(u"legal sheet"_qs, faultsOfDialog([&] {
                 view->presentLegalDocument(LegalDocument::privacyPolicy);
                 return view->legalSheet();
             }));
        const QString automation = u"examples.nightly-digest:morning"_qs;
        note(u"consent sheet"_qs, faultsOfDialog([&] {
                 const QList<PluginAutomationDescriptor> automations = plugins->automations();
                 plugins->requestAutomationEnable(automations.front());
                 return plugins->consentSheet();
             }));
        note(u"schedule editor"_qs, faultsOfDialog([&]() -> QDialog* {
                 auto* row = plugins->findChild<PluginAutomationRow*>(u"automationRow:"_qs + automation);
                 auto* custom =
                     plugins->findChild<QAbstractButton*>(u"customScheduleButton:"_qs + automation);
                 if (!row || !custom)
                     return nullptr;
                 custom->click();
                 return row->customScheduleSheet();
             }));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
