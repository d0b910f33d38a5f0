#pragma once

// The shell's part for a benchmark that runs the real panel offscreen: the panel is the window, and
// the clipboard and the choosers do nothing. Only for programs that link the model and Qt Widgets.

#include "model/ports/AppWindows.h"
#include "model/ports/Choosers.h"
#include "model/ports/Clipboard.h"

#include <QApplication>
#include <QWidget>

namespace tavrine::bench {

class PanelWindows final : public AppWindows {
public:
    QWidget* panel = nullptr;
    bool isSearchPanelVisible() const override { return panel && panel->isVisible(); }
    void presentSearchPanel() override {
        panel->show();
        QApplication::setActiveWindow(panel);
    }
    void hideSearchPanel() override { panel->hide(); }
    void showSettingsWindow() override {}
};

class NoClipboard final : public Clipboard {
public:
    void setText(const QString&) override {}
};

class NoChoosers final : public Choosers {
public:
    std::optional<QString> chooseFolder(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
};

} // namespace tavrine::bench
