#pragma once

// Views that mean to show less than their content where it does not fit say so on the widget that
// draws it: a line cut with an ellipsis, a path cut in its middle, text or a strip of tiles that
// scrolls without a scroll bar. Anywhere else, content shown cut is a fault, which the gallery's check
// reports.

class QWidget;

namespace tavrine {

void setCutByDesign(QWidget* widget, bool cut = true);
bool isCutByDesign(const QWidget* widget);

} // namespace tavrine
