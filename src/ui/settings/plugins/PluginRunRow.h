#pragma once

// One finished run of the history: its status, plugin and command, when and why it started, how
// long it took and how it ended; expanded, its captured output and error, and a notice when the
// output was cut. It offers no actions.

#include "core/plugins/PluginRunRecord.h"

#include <QWidget>

class QVBoxLayout;

namespace tavrine {

class TextLabel;
class Disclosure;
class SymbolBadge;

class PluginRunRow : public QWidget {
    Q_OBJECT

public:
    explicit PluginRunRow(PluginRunRecord run, QWidget* parent = nullptr);

    const PluginRunRecord& run() const { return run_; }
    bool isExpanded() const { return expanded_ != nullptr; }
    void setExpanded(bool expanded);
    QWidget* expandedContent() const { return expanded_; }

    QString titleText() const;
    QString subtitleText() const;
    QString durationText() const;
    QString statusWord() const;

private:
    PluginRunRecord run_;
    QVBoxLayout* layout_;
    Disclosure* chevron_;
    TextLabel* title_;
    TextLabel* subtitle_;
    TextLabel* duration_;
    TextLabel* status_;
    QWidget* expanded_ = nullptr;
};

} // namespace tavrine
