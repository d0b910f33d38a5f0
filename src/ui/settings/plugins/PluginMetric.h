#pragma once

// A small chip of the plugin overview: a symbol, a value and the word after it ("3 installed"), in
// the caption style on a faint capsule.

#include <QWidget>

namespace tavrine {

class CreatorLabel;

class PluginMetric : public QWidget {
    Q_OBJECT

public:
    PluginMetric(const QString& icon, const QString& label, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString text() const;

private:
    QString label_;
    CreatorLabel* text_;
};

} // namespace tavrine
