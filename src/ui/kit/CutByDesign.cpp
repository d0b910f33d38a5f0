/*
 * Keeps the mark as a dynamic property on the widget itself; a widget that was never marked reads
 * as false.
 */
#include "ui/kit/CutByDesign.h"

#include <QVariant>
#include <QWidget>

namespace tavrine {
namespace {

constexpr char cutByDesignProperty[] = "tavrineCutByDesign";

} // namespace

void setCutByDesign(QWidget* widget, bool cut) {
    widget->setProperty(cutByDesignProperty, cut);
}

bool isCutByDesign(const QWidget* widget) {
    return widget->property(cutByDesignProperty).toBool();
}

} // namespace tavrine
