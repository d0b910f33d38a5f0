#include "ui/shell/TavrineWindowLevel.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace tavrine::TavrineWindowLevel {

namespace {
constexpr char levelProperty[] = "tavrineWindowLevel";
}

void apply(QWidget& window, int level) {
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.setProperty(levelProperty, level);
}

int levelOf(const QWidget& window) {
    return window.property(levelProperty).toInt();
}

void raise(QWidget& window) {
    window.raise();
    const int level = levelOf(window);
    std::vector<QWidget*> higher;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && levelOf(*other) > level)
            higher.push_back(other);
    }
    std::stable_sort(higher.begin(), higher.end(),
                     [](const QWidget* a, const QWidget* b) { return levelOf(*a) < levelOf(*b); });
    for (QWidget* other : higher)
        other->raise();
}

} // namespace tavrine::TavrineWindowLevel
