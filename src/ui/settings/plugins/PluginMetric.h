#pragma once

// A small chip of the plugin overview: a symbol, a count and the word after it ("3 installed",
// "1 automation"), in the caption style on a faint capsule.

#include <QWidget>

#include <cstdint>

namespace tavrine {

class TextLabel;

class PluginMetric : public QWidget {
    Q_OBJECT

public:
    // `label` follows every count but one, which `singularLabel` follows when it is given.
    PluginMetric(const QString& icon, const QString& label, const QString& singularLabel = {},
                 QWidget* parent = nullptr);

    void setCount(std::int64_t count);
    QString text() const;

private:
    QString label_;
    QString singularLabel_;
    TextLabel* text_;
};

} // namespace tavrine
